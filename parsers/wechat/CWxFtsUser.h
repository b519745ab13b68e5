// CWxFtsUser: the user table of a WeChat account's full-text index ("fts_username_id"): maps the
// index's numeric user ids to user names and to the account's contacts (found, or added as
// deleted contacts), live rows and rows carved from free space; an id without a row gets a
// placeholder partner. Owns its entries; the contacts belong to the engine. Made and run by
// CWxFtsChat. Scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "ScanNodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct WxIndexUser {
    uint8_t bDelete = 0;
    int32_t nId = 0;
    std::string sUserName;  // empty for a placeholder
    WxContactNode* pContact = nullptr;
};

class CWxFtsUser : public PhoneParserBase {
public:
    CWxFtsUser(CScanManager* engine, int32_t nAccountIndex);

    // Reads and carves the user table of the index at that path.
    bool Run(const std::string& path);
    // The first entry of that id, or a new one with a placeholder contact; null when none can be made.
    WxIndexUser* FindOrAddUser(int32_t id);

protected:
    bool BindColumns() override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;

private:
    void ReadUserTable();
    void AddUser(uint8_t deleted, int32_t id, const std::string& name);
    WxContactNode* ContactOf(const std::string& name);

    int32_t m_accountIndex;
    std::vector<std::unique_ptr<WxIndexUser>> m_users;
    std::unordered_map<int32_t, WxIndexUser*> m_byId;  // first entry of an id
    int32_t m_nameIndex = -1;
};
