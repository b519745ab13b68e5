/*
 * Checks what a WhatsApp message model shows as text, which backup files it resolves for its
 * media, and how messages gather into a chat and chats into an account. The media test puts a fake
 * lookup behind the model: it maps full device paths to stored files and records the paths asked
 * for, so both the answer and the queries are pinned. The models are filled by hand, with no
 * database involved.
 */
#include "FakeResourceLookup.h"
#include "KeyEchoTexts.h"
#include "NSWhatsAppAccount.h"
#include "NSWhatsAppChatModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using WhatsAppChatModelText = KeyEchoTexts;

TEST_F(WhatsAppChatModelText, NoticesShowTheSystemTextOthersTheirMessage) {
    struct Case { int64_t type; const char* msg; const char* shown; };
    // Types 6 and 10 give the system text whether or not a message is stored; 10000 is no notice,
    // so its empty message stays empty.
    const Case cases[] = {
        {0, "hello", "hello"},
        {6, "group created", "<WXChatRecordSys>"},
        {10, "", "<WXChatRecordSys>"},
        {1, "", ""},
        {4, "card", "card"},
        {10000, "", ""},
        {7, "other", "other"},
    };
    for (const auto& c : cases) {
        NSWhatsAppChatModel m;
        m.eType = c.type;
        m.sMsg = c.msg;
        EXPECT_EQ(m.ChatTXT(), c.shown) << c.type;
    }
}

TEST(WhatsAppChatModelMedia, FilesAndThumbnailsResolveUnderTheStoreMessageFolder) {
    const std::string root = "/var/mobile/Containers/Shared/AppGroup/G1/";
    auto lookup = std::make_shared<FakeResourceLookup>();
    lookup->whatsApp[root + "Message/Media/1/a.jpg"] = "/b/11/file";
    lookup->whatsApp[root + "Message/Media/1/a.thumb"] = "/b/22/thumb";
    lookup->whatsApp[root + "Message/Media/x.d/noext.thumb"] = "/b/33/thumb2";

    lookup->folder = "/b";
    using Path = std::optional<std::string>;
    // The path found, after a check that it comes with the lookup's folder.
    auto pathOf = [](const std::optional<BackupFilePath>& f) -> Path {
        // Two kinds of "nothing" are kept apart: no file name on the message gives nullopt, while
        // a name that finds no file gives a present but empty path.
        if (!f) return std::nullopt;
        EXPECT_EQ(f->folder, f->empty() ? "" : "/b");
        return f->path.string();
    };
    struct Case { const char* file; Path path; Path thumb; std::vector<std::string> asked; };
    const Case cases[] = {
        {"", std::nullopt, std::nullopt, {}},
        {"Media/1/a.jpg", "/b/11/file", "/b/22/thumb",
         {root + "Message/Media/1/a.jpg", root + "Message/Media/1/a.thumb"}},
        // No extension: ".thumb" is added; a dot in a folder name is no extension.
        {"Media/x.d/noext", "", "/b/33/thumb2",
         {root + "Message/Media/x.d/noext", root + "Message/Media/x.d/noext.thumb"}},
        {"Media/2/b.mp4", "", "", {root + "Message/Media/2/b.mp4", root + "Message/Media/2/b.thumb"}},
        // A file path that climbs out of "Message/" is never looked up.
        {"../../Documents/ChatStorage.sqlite", "", "", {}},
        {"Media/../../x.jpg", "", "", {}},
    };
    for (const auto& c : cases) {
        NSWhatsAppChatModel m;
        m.eType = 1;
        m.sRoot = root;
        m.sFile = c.file;
        m.Resources = lookup;
        // One lookup serves all the cases, so the record of the case before must go first.
        lookup->asked.clear();
        EXPECT_EQ(pathOf(m.ChatImageFilePath()), c.path) << c.file;
        EXPECT_EQ(pathOf(m.ChatThumbFilePath()), c.thumb) << c.file;
        // Compared before the three calls below, so the record covers just the image and thumbnail
        // requests, in that order.
        EXPECT_EQ(lookup->asked, c.asked) << c.file;
        EXPECT_EQ(pathOf(m.ChatVideoFilePath()), c.path) << c.file;
        EXPECT_EQ(pathOf(m.ChatAudioFilePath()), c.path) << c.file;
        EXPECT_EQ(pathOf(m.ChatOtheFilePath()), c.path) << c.file;
    }
}

TEST(WhatsAppChatGroup, ChatsCollectMessagesAndAccountsCollectChats) {
    NSWhatsAppChatGroup chat;
    EXPECT_EQ(chat.ChatModelNum(), 0);
    EXPECT_FALSE(chat.bDelete);
    EXPECT_FALSE(chat.bSelect);
    for (const char* text : {"one", "two", "three"}) {
        auto m = std::make_shared<NSWhatsAppChatModel>();
        m->sMsg = text;
        chat.AddChatModel(m);
    }
    EXPECT_EQ(chat.ChatModelNum(), 3);
    EXPECT_EQ(chat.ChatModelList.back()->sMsg, "three");

    NSWhatsAppAccount account;
    EXPECT_TRUE(account.ChatGroupList.empty());
    // The account gets a copy of the chat, and the count below shows that the messages came along
    // with it.
    account.AddChatGroup(std::make_shared<NSWhatsAppChatGroup>(chat));
    ASSERT_EQ(account.ChatGroupList.size(), 1u);
    EXPECT_EQ(account.ChatGroupList[0]->ChatModelNum(), 3);
}
