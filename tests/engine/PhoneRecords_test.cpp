/*
 * Checks the starting values of conversation and message records, the wildcard pattern made from a
 * file name, and the conversion of stored bytes to UTF-8; the tests share no state.
 */
#include "NSDeletedFile.h"
#include "NSSMSHeadData.h"
#include "StoredText.h"

#include <gtest/gtest.h>

#include <memory>

TEST(NSSMSHeadData, NewConversationStartsEmptyAndGainsMessages) {
    NSSMSHeadData head;
    EXPECT_TRUE(head.SMSDataList.empty());
    EXPECT_FALSE(head.bDelete);
    // The head is a plain local, so this zero has to come from the class's own initialization.
    EXPECT_EQ(head.nHandleId, 0);
    EXPECT_TRUE(head.Phone.empty() && head.Name.empty());

    auto message = std::make_shared<NSSMSData>();
    EXPECT_FALSE(message->bDelete);
    EXPECT_EQ(message->nType, 0);
    EXPECT_EQ(message->lDataTime, 0);
    EXPECT_EQ(message->Alignment, 0);
    message->Content = "hi";
    head.SMSDataList.push_back(message);
    // ASSERT ends the test here on a wrong size, before element 0 is read.
    ASSERT_EQ(head.SMSDataList.size(), 1u);
    EXPECT_EQ(head.SMSDataList[0]->Content, "hi");
}

TEST(NSDeletedFile, SuffixIsTheNameFromItsFirstDot) {
    struct Case { const char* name; const char* suffix; };
    // "000002.tar.gz" is cut at its first dot, then wrapped in "*" and ";"; a name without a dot
    // gives an empty string, not "*;".
    const Case cases[] = {
        {"000001.jpg", "*.jpg;"},
        {"000002.tar.gz", "*.tar.gz;"},
        {"README", ""},
        {".hidden", "*.hidden;"},
        {"name.", "*.;"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NSDeletedFile::SuffixFor(c.name), c.suffix) << c.name;
}

TEST(StoredText, NonUtf8BytesAreShownOneCharacterPerByte) {
    // std::string keeps the length, so the case with a zero byte is compared in full.
    struct Case { std::string bytes; std::string shown; };
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xc3\xa9 \xe5\xbe\xae\xe4\xbf\xa1 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe5\xbe\xae\xe4\xbf\xa1 \xf0\x9f\x98\x80"},
        {"caf\xe9", "caf\xc3\xa9"},                          // Latin-1 e-acute
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                    // overlong "/"
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},        // surrogate half
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // above U+10FFFF
        {"ok\xe5\xbe", "ok\xc3\xa5\xc2\xbe"},                // cut-off sequence at the end
        {"\xff", "\xc3\xbf"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},    // a zero byte is valid text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextFromStoredBytes(c.bytes), c.shown) << c.bytes;
        // Every byte of 0x80 or more becomes two when converted (E9 to C3 A9), so invalid input
        // never equals its shown text.
        EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.shown) << c.bytes;
    }
}
