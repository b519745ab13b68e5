// WxContactScan: the frame of a test of the WeChat contact readers and the newer store's chat
// reader: a temporary backup folder with one WeChat account whose files the test writes at
// backup locations, and a scan whose registry holds only the steps under test. The account's
// contact list and conversations are copied when the engine reports them. Test thread only.
#pragma once

#include "CScanManager.h"
#include "FakeManifest.h"
#include "PhoneDatabaseBuilder.h"
#include "RecordingSink.h"
#include "TempDir.h"
#include "WxAccountRecord.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// One contact as reported.
struct WxContactCopy {
    const WxContactNode* node = nullptr;  // identity only; not valid after the report
    uint8_t bDelete = 0;
    int32_t eType = 0;
    std::string sUserName, sWxId, sNickName, sRemarkName, sAddress, sSignature, sHeadImageUrl, sPhone;
    std::vector<std::string> members;
    std::vector<const WxContactNode*> memberNodes;
    std::vector<uint8_t> memberDeleted;
};

class WxContactScan {
public:
    WxContactScan() {
        auto account = std::make_shared<WxAccountRecord>();
        account->nIndex = 0;
        account->sUserName = "wxid_owner0001";
        account->sWxId = "owner_alias";
        account->sNickName = "Owner";
        account->sHeadUrl = "https://img.example/owner.jpg";
        account->sFolder = "/var/mobile/Containers/Data/Application/X/Documents/0123456789abcdef0123456789abcdef";
        account->sContactDb = "c1/c1ontactdb";
        account->sMainDb = "m1/m1maindb";
        manifest.wxAccounts.push_back(account);
    }

    WxAccountRecord& Account() { return *manifest.wxAccounts.front(); }
    std::filesystem::path PathOf(const std::string& location) {
        const auto path = m_dir.Path() / "backup" / location;
        std::filesystem::create_directories(path.parent_path());
        return path;
    }
    void WriteDatabase(const std::string& location, const std::vector<std::string>& statements) {
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(PathOf(location), statements).ok);
    }
    void WriteFile(const std::string& location, const std::string& bytes) {
        std::ofstream(PathOf(location), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A chat record file of the account (the account becomes a newer-store one).
    void AddChatRecordFile(const std::string& bytes) {
        const std::string location = "l" + std::to_string(Account().lstLsmFiles.size()) + "/lsmfile";
        WriteFile(location, bytes);
        Account().lstLsmFiles.push_back(location);
    }

    // Runs a scan of WeChat contacts (and chats, with that mask) with this registry; returns the
    // account's contacts in list order, and leaves its conversations in `chats`.
    std::vector<WxContactCopy> ScanContacts(ParserRegistry registry, uint32_t mask = 0x1000) {
        std::filesystem::create_directories(m_dir.Path() / "backup");
        CScanManager engine(mask, (m_dir.Path() / "backup").string(), m_dir.Path() / "cache", 14, &sink, &manifest);
        engine.SetParsers(std::move(registry));
        std::vector<WxContactCopy> copies;
        sink.onResult = [&](uint32_t category, ScanResultList result) {
            if (auto* chatList = std::get_if<ScanNodeList<WxChatNode>*>(&result); chatList && *chatList && category == 0x2000) {
                for (const WxChatNode& chat : **chatList) {
                    WxConversation c{WxName(chat.pContact), {}};
                    for (const WxMessageNode& m : chat.MessageList)
                        c.messages.push_back({m.bDelete != 0, m.bFromMe != 0, m.eType, m.lTime, m.sContent, WxName(m.pSender)});
                    chats.push_back(std::move(c));
                }
            }
            auto* list = std::get_if<ScanNodeList<WxContactNode>*>(&result);
            if (category != 0x1000 || !list || !*list) return;
            for (const WxContactNode& c : **list) copies.push_back(Copy(c));
            selfContact = engine.pSelfContact;
        };
        engine.ScanDatabases();
        return copies;
    }
    const WxConversation* Chat(const std::string& partner) const {
        for (const auto& c : chats)
            if (c.partner == partner) return &c;
        return nullptr;
    }

    static WxContactCopy Copy(const WxContactNode& c) {
        WxContactCopy k{&c, c.bDelete, c.eType, c.sUserName, c.sWxId, c.sNickName, c.sRemarkName, c.sAddress,
                        c.sSignature, c.sHeadImageUrl, c.sPhone, {}, {}, {}};
        for (const WxGroupMemberNode& m : c.MemberList) {
            k.members.push_back(m.pMember ? m.pMember->sUserName : "");
            k.memberNodes.push_back(m.pMember);
            k.memberDeleted.push_back(m.pMember ? m.pMember->bDelete : 0);
        }
        return k;
    }

    FakeManifest manifest;
    RecordingSink sink;
    const WxContactNode* selfContact = nullptr;
    std::vector<WxConversation> chats;  // in list order

private:
    TempDir m_dir;
};

inline const WxContactCopy* FindCopy(const std::vector<WxContactCopy>& list, const std::string& userName) {
    for (const auto& c : list)
        if (c.sUserName == userName) return &c;
    return nullptr;
}

inline int CountCopies(const std::vector<WxContactCopy>& list, const std::string& userName) {
    int n = 0;
    for (const auto& c : list) n += c.sUserName == userName;
    return n;
}
