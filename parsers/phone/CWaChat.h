// CWaChat: the WhatsApp parser. Reads the first chat store the manifest reader found
// (ChatStorage.sqlite): sessions, push names, group members, messages and media items; carves
// deleted messages; and publishes every message into its conversation of the engine's
// WaChatList (conversations in order of first appearance, messages live in session and time
// order, then carved), with texts, media paths, contact-card digests, locations, call events
// and senders. Made, run once and destroyed by the scan engine's WhatsApp step; scan worker.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct WaChatNode;
struct WaMessageNode;

// The digest of a vCard text: per card, its "FN:" name and up to three "+" numbers as
// "name(+1;+2;) "; empty when the text holds no "END:VCARD".
std::string WaVCardSummary(std::string_view vcard);

class CWaChat : public PhoneParserBase {
public:
    explicit CWaChat(CScanManager* engine);

    // The whole parse; false when stopped, when there is no store with index 0 or when it
    // does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    enum SessionKind : int32_t { kOneToOne = 0, kGroup = 1, kPlaceholder = 2 };
    struct Member {
        int32_t nKey = 0;
        std::string sJid;
        std::string sName;
    };
    struct Session {
        int32_t eKind = kOneToOne;
        int32_t nKey = 0;
        std::string sJid;
        std::string sName;
        std::unordered_map<int32_t, size_t> memberByKey;  // first member of each key
        std::vector<Member> members;
    };
    struct MessageRow {
        uint8_t bDelete = 0;
        uint8_t bFromMe = 0;
        int64_t lTime = 0;  // Unix seconds
        int32_t nSession = 0, nType = 0, nMediaItem = 0, nGroupMember = 0, nGroupEvent = 0;
        std::string sStanzaId, sFromJid, sText;
    };
    struct MediaRow {
        double fLatitude = 0, fLongitude = 0;
        std::string sVCardDigest, sLocalPath, sAuthorName;
    };
    enum class Role { Other, Date, FromMe, Type, StanzaId, Text, ChatSession, NonNegative };

    void ReadLive();
    void ReadSessions();
    void ReadPushNames();
    void ReadGroupMembers();
    void ReadMessages();
    void ReadMediaItems();
    void RecoverDeletedMessages();
    bool AddRecoveredMessage(const CarvedRecord& record);
    void ListMessage(MessageRow row);
    void PublishAll();
    // The session of the key, else its placeholder (made on first need, named "0", "1", ...).
    const Session& SessionOf(int32_t key);
    void FillMessage(const MessageRow& row, const Session& session, WaMessageNode& node) const;

    std::vector<MessageRow> m_messages;
    SeenKeys m_messageKeys;  // time + stanza id of every listed message
    SeenKeys m_versionKeys;  // time + stanza id + text of every listed message, where a page was set aside
    std::unordered_map<int32_t, MediaRow> m_media;   // first media item of each key
    std::vector<Session> m_sessions;
    std::unordered_map<int32_t, size_t> m_sessionByKey;
    std::unordered_map<std::string, std::string> m_sessionNameByJid;  // first session of each JID
    std::unordered_map<std::string, std::string> m_pushNames;         // first push name of each JID
    std::deque<Session> m_placeholders;  // stable addresses
    std::unordered_map<int32_t, size_t> m_placeholderByKey;
    std::vector<Role> m_roles;
    int32_t nChatSessionIndex = -1, nMessageTypeIndex = -1, nFromMeIndex = -1, nDateIndex = -1,
            nGroupEventIndex = -1, nMediaItemIndex = -1, nFromJidIndex = -1, nTextIndex = -1, nStanzaIndex = -1,
            nGroupMemberIndex = -1;
};
