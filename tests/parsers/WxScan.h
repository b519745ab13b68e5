// WxScan: the frame of a WeChat parser test: a temporary backup with one older-store account
// whose files the test places, a contact step that lists the account's known contacts (as the
// contact reader would), and a copy of the account's conversations taken when the chat reader
// ends (the engine frees its lists right after). Test thread only.
#pragma once

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CWxSession.h"
#include "MD5_CTX.h"
#include "ParserRegistration.h"
#include "ParserScan.h"
#include "ScanCategory.h"

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct WxMsg {
    bool deleted;
    bool fromMe;
    int32_t type;
    int64_t time;
    std::string content;
    std::string sender;  // user name, "未知..." for a placeholder, "" for none
    bool operator==(const WxMsg&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const WxMsg& m) {
    return out << "{" << m.deleted << "," << m.fromMe << "," << m.type << "," << m.time << ",\"" << m.content << "\","
               << m.sender << "}";
}

// System lines as the chat stores keep them: an invitation and a rename of a group, a recall
// notice in its markup, a friend's welcome.
namespace wxsystem {
inline const std::string kInvited = "\"Alice Wang\" invited you and \"Dave Zhang\" to the group chat";
inline const std::string kRecalled =
    "<sysmsg type=\"revokemsg\"><revokemsg><replacemsg><![CDATA[\"Alice Wang\" recalled a message]]>"
    "</replacemsg></revokemsg></sysmsg>";
inline const std::string kRenamed = "Group name changed to \"Hikers\"";
inline const std::string kAdded = "You have added Carol Li as your WeChat contact. Start chatting!";
}  // namespace wxsystem

struct WxConversation {
    std::string partner;
    std::vector<WxMsg> messages;
};

inline std::string WxName(const WxContactNode* c) {
    if (!c) return "";
    return c->sUserName.empty() ? c->sRemarkName : c->sUserName;
}

struct WxKnownContact {
    WxKnownContact(std::string user = {}, int32_t kind = 0, bool isDeleted = false, std::string nick = {})
        : userName(std::move(user)), type(kind), deleted(isDeleted), nickName(std::move(nick)) {}
    std::string userName;
    int32_t type;
    bool deleted;
    std::string nickName;
};

class WxScan {
public:
    static constexpr const char* kDomain = "AppDomain-com.tencent.xin";
    static constexpr const char* kOwner = "wxid_owner";

    explicit WxScan(uint32_t mask = ToMask(ScanCategory::WxAddressBook) | ToMask(ScanCategory::WxSms)) : m_scan(10, mask) {
        account = std::make_shared<WxAccountRecord>();
        account->sUserName = account->sWxId = kOwner;
        account->sNickName = "Owner";
        account->sFolder = "/var/mobile/Containers/Data/Application/x/Documents/" + Md5Hex(kOwner);
    }

    // The backup path to write the account's file at (relative to the account folder), and its
    // backup location in `location`.
    std::filesystem::path Place(const std::string& relative, std::string* location = nullptr) {
        m_names.push_back("Documents/" + Md5Hex(kOwner) + "/" + relative);
        const std::filesystem::path path = m_scan.Place(kGroupWeChat, {kDomain, m_names.back().c_str()});
        if (location) *location = std::filesystem::relative(path, m_scan.Backup()).string();
        return path;
    }

    // Runs the account's contact step, session reader and chat reader.
    void Run() {
        CScanManager& engine = m_scan.Engine();
        m_manifest().wxAccounts = {account};
        ParserRegistry registry;
        RegisterWeChatParsers(registry);
        registry.wxContactsOld = [this](CScanManager& e, int32_t idx) {
            for (const WxKnownContact& k : contacts) {
                auto node = std::make_unique<WxContactNode>();
                node->sUserName = k.userName;
                node->eType = k.type;
                node->bDelete = k.deleted;
                node->sNickName = k.nickName;
                node->nAccountIndex = idx;
                e.WxContactLists[idx].PushBack(std::move(node));
            }
            auto self = std::make_unique<WxContactNode>();
            self->sUserName = kOwner;
            self->nAccountIndex = idx;
            e.pSelfContact = e.WxContactLists[idx].PushBack(std::move(self));
        };
        auto chats = registry.wxChatOld;
        registry.wxChatOld = [this, chats](CScanManager& e, IWxSession* session, int32_t idx) {
            chats(e, session, idx);
            Capture(e, idx);
        };
        auto sessions = registry.wxSession;
        registry.wxSession = [this, sessions](CScanManager& e, int32_t idx) {
            auto s = sessions(e, idx);
            if (auto* reader = dynamic_cast<CWxSession*>(s.get()))
                for (const auto& r : reader->Records())
                    if (r)
                        sessionRecords.push_back(std::to_string(r->lTime) + "|" + r->sUserName + "|" + r->sMessage + "|" +
                                                 WxName(r->pSessionContact) + "|" + WxName(r->pUserContact));
            for (const WxContactNode& c : e.WxContactLists[idx])
                for (const WxGroupMemberNode& m : c.MemberList) memberOrder.push_back(c.sUserName + ">" + WxName(m.pMember));
            for (const WxContactNode& c : e.WxContactLists[idx])
                contactsAfterSessions.push_back(c.sUserName + "|" + std::to_string(c.eType) + "|" +
                                                std::to_string(c.bDelete) + "|" + c.sNickName + "|" + c.sWxId + "|" +
                                                c.sAddress + "|" + std::to_string(c.MemberList.nCount()));
            return s;
        };
        engine.SetParsers(std::move(registry));
        engine.ScanDatabases();
    }

    // The scan engine (to stop the scan from another thread).
    CScanManager& Engine() { return m_scan.Engine(); }

    const WxConversation* Find(const std::string& partner) const {
        for (const auto& c : conversations)
            if (c.partner == partner) return &c;
        return nullptr;
    }

    std::shared_ptr<WxAccountRecord> account;
    std::vector<WxKnownContact> contacts;
    std::vector<WxConversation> conversations;  // in list order
    std::vector<std::string> contactsAfterSessions;  // "name|type|deleted|nick|alias|address|members"
    std::vector<std::string> sessionRecords;         // "time|author|text|session contact|author contact"
    std::vector<std::string> memberOrder;            // the members of each group after the sessions
    std::vector<std::string> contactsAfterChats;     // user names of the account's contacts at the end

private:
    FakeManifest& m_manifest() { return *static_cast<FakeManifest*>(m_scan.Engine().FileParser()); }
    void Capture(CScanManager& e, int32_t idx) {
        conversations.clear();
        for (const WxContactNode& c : e.WxContactLists[idx]) contactsAfterChats.push_back(c.sUserName);
        for (const WxChatNode& chat : e.WxChatLists[idx]) {
            WxConversation c{WxName(chat.pContact), {}};
            for (const WxMessageNode& m : chat.MessageList)
                c.messages.push_back({m.bDelete != 0, m.bFromMe != 0, m.eType, m.lTime, m.sContent, WxName(m.pSender)});
            conversations.push_back(std::move(c));
        }
    }

    ParserScan m_scan;
    std::deque<std::string> m_names;
};
