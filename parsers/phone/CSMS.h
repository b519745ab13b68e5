// CSMS: the messages parser. Reads the live messages (and, from iOS 5, the handles that name
// their senders), carves deleted messages and, through CSMSHandel, deleted handles, then
// groups everything into conversations in the engine's SmsList, named from the contacts.
// From iOS 5 messages refer to a handle; before, they carry their address. Made, run once and
// destroyed by the scan engine's messages step; owns its working lists; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CSMS : public PhoneParserBase {
public:
    explicit CSMS(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the message
    // database does not open.
    bool Run();
    // A handle carved by CSMSHandel. Ignored when stopped, when its row id is unknown (0), or
    // when a handle with that row id is listed already (live handles are read first).
    void AddHandle(int64_t rowid, std::string_view id);

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct SmsRow {
        uint8_t bDelete = 0;
        uint8_t bFromMe = 0;
        std::string sAddress;
        std::string sText;
        int64_t lTime = 0;
        int32_t nHandleId = 0;  // 0 in the address layout
    };
    struct SmsHandle {
        uint8_t bDelete = 0;
        int32_t nRowId = 0;
        std::string sId;
    };
    enum class Role { Other, Date, Text, HandleId, Flag, Service, Guid, AccountGuid, AttributedBody, Address,
                      Flags, GroupId, Country };

    bool HandleLayout() const { return m_handleLayout; }
    void ReadMessages();
    void ReadMessagesByHandle();
    void ReadHandles();
    void ReadMessagesByAddress();
    void RecoverDeleted();
    void JoinAndPublish();
    bool AddRecoveredMessage(const CarvedRecord& record);
    void ListRow(SmsRow row);
    std::string KeyOf(const SmsRow& row) const;
    void ListHandle(SmsHandle handle);

    bool m_handleLayout = true;
    std::vector<SmsRow> m_rows;
    std::vector<SmsHandle> m_handles;
    std::unordered_map<int32_t, size_t> m_handleByRowId;  // first handle of each row id
    SeenKeys m_rowKeys;                                   // the duplicate key of every listed row
    std::vector<Role> m_roles;
    int32_t nHandleIdIndex = -1, nTextIndex = -1, nSenderIndex = -1, nDateIndex = -1, nAddressIndex = -1;
};
