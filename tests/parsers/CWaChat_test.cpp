#include "BackupFileGroup.h"
#include "CWaChat.h"
#include "ChatStorageDatabase.h"
#include "ParserScan.h"

#include <gtest/gtest.h>

namespace {

// One published message with its conversation, as one comparable line.
std::vector<std::string> Published(const CScanManager& engine) {
    std::vector<std::string> lines;
    for (const WaChatNode& c : engine.WaChatList) {
        lines.push_back("chat " + std::to_string(c.nChatID) + " kind " + std::to_string(c.eType) + " [" + c.sNumber +
                        "] [" + c.sNickname + "] deleted " + std::to_string(c.bDelete));
        for (const WaMessageNode& m : c.MessageList) {
            lines.push_back("  " + std::to_string(m.bDelete) + " " + std::to_string(m.bFromMe) + " " +
                            std::to_string(m.eType) + "/" + std::to_string(m.bIsVoice) + " " +
                            std::to_string(m.lDateTime - kUnix0) + " from [" + m.sNumber + "|" + m.sNickname + "] " +
                            m.sMsg + m.sFile + "|" + m.sFileName + m.sLocation + m.sBCardNickname);
        }
    }
    return lines;
}

const char* const kTwoCards =
    "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nTEL;type=CELL:+86 138 1234 5678\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nFN:Bob Stone\nTEL;type=CELL:+1 415 555 0100\nEND:VCARD\n";

}  // namespace

// Sessions, push names and group members read and joined; live messages in session and time
// order with their texts, files (kept although the item has no place), cards, places, call
// events and senders; an old copy of a live message dropped; a deleted message carved into its conversation, one of kind 7 rejected;
// messages of a hidden or unknown session in placeholder conversations named "0", "1".
TEST(CWaChat, ReadsCarvesAndPublishesConversations) {
    ParserScan scan(14);
    const double a = kApple0 + 0.5;
    phonedb::ChatStorage db;
    db.sessions = {{1, "14155550101@s.whatsapp.net", "Emma", 0},
                   {2, "120363001@g.us", "Book club", 1},
                   {3, "hidden@s.whatsapp.net", "Hidden", 0, true}};
    db.pushNames = {{"447700900123@s.whatsapp.net", "Tom"}};
    db.members = {{11, 2, "14155550101@s.whatsapp.net"}, {12, 2, "447700900123@s.whatsapp.net"}, {13, 2, "999@s.whatsapp.net"}};
    db.media = {{21, std::nullopt, std::nullopt, "", "Media/14155550101@s.whatsapp.net/a/b/photo.jpg", "Emma"},
                {22, 0.0, 0.0, kTwoCards, "", ""},
                {23, 31.23, 121.47, "", "", ""}};
    db.messages = {
        {1, 0, false, a + 10, "S1", "Hi there"},
        {1, 0, true, a + 20, "S2", "Hello!"},
        {1, 1, false, a + 30, "S3", "", 0, 21},
        {1, 0, false, a + 40, "S4", "Deleted text", 0, 0, 0, true},
        {1, 7, false, a + 45, "S5", "Kind seven", 0, 0, 0, true},
        {2, 0, false, a + 50, "G1", "Welcome", 12},
        {2, 4, false, a + 60, "G2", "", 11, 22},
        {2, 5, true, a + 70, "G3", "", 0, 23},
        {2, 10, false, a + 80, "G4", "", 13, 0, 1},
        {2, 10, false, a + 90, "G5", "", 99, 0, 4},
        {3, 0, false, a + 100, "H1", "From hidden"},
        {9, 0, false, a + 110, "U1", "Unknown session", 0, 0, 0, true},
    };
    // A rewritten message leaves its old copy (same time and stanza id): dropped, not a second message.
    db.updateSql = {"UPDATE ZWAMESSAGE SET ZTEXT='Hi there, edited', ZTOJID='me@s.whatsapp.net' WHERE ZSTANZAID='S1'"};
    ASSERT_TRUE(phonedb::WriteChatStorage(scan.PlaceWhatsAppStore(), db));
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CWaChat(&engine).Run());
    const std::vector<std::string> expected = {
        "chat 1 kind 0 [14155550101@s.whatsapp.net] [Emma] deleted 1",
        "  0 0 0/0 10 from [14155550101@s.whatsapp.net|Emma] Hi there, edited|",
        "  0 1 0/0 20 from [|] Hello!|",
        "  0 0 1/0 30 from [14155550101@s.whatsapp.net|Emma] Media/14155550101@s.whatsapp.net/a/b/photo.jpg|Emma",
        "  1 0 0/0 40 from [14155550101@s.whatsapp.net|Emma] Deleted text|",
        "chat 2 kind 1 [120363001@g.us] [Book club] deleted 0",
        "  0 0 0/0 50 from [447700900123@s.whatsapp.net|Tom] Welcome|",
        "  0 0 4/0 60 from [14155550101@s.whatsapp.net|Emma] |Ann Lee(+86 138 1234 5678;) Bob Stone(+1 415 555 0100;) ",
        "  0 1 5/0 70 from [|] |[31.230000,121.470000]",
        "  0 0 10000/1 80 from [999@s.whatsapp.net|] |",
        "  0 0 10000/0 90 from [|] |",
        "chat 3 kind 2 [] [0] deleted 0",
        "  0 0 0/0 100 from [|] From hidden|",
        "chat 9 kind 2 [] [1] deleted 1",
        "  1 0 0/0 110 from [|] Unknown session|",
    };
    EXPECT_EQ(Published(engine), expected);
}

TEST(CWaChat, NoStoreGivesNoConversations) {
    ParserScan scan(14);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CWaChat(&engine).Run());
    EXPECT_EQ(engine.WaChatList.nCount(), 0);
}

TEST(WaVCardSummary, NamesAndUpToThreeNumbersPerCard) {
    EXPECT_EQ(WaVCardSummary(kTwoCards), "Ann Lee(+86 138 1234 5678;) Bob Stone(+1 415 555 0100;) ");
    EXPECT_EQ(WaVCardSummary("FN:No end\n+1\n"), "");
    EXPECT_EQ(WaVCardSummary("FN:Many\n+1\n+2\n+3\n+4\nEND:VCARD"), "Many(+1;+2;+3;) ");
    // A card without a name line ends the digest.
    EXPECT_EQ(WaVCardSummary("N:x\n+1\nEND:VCARDFN:Later\n+2\nEND:VCARD"), "");
}
