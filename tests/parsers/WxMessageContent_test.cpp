/*
 * Checks, without a database or a scan, how the markup of a WeChat message becomes a kind, single
 * values, stored content and a media path, and how a recovered message is matched against or
 * inserted into a chat's list. The content builders take a node and change it in place, so the
 * cases look at the node after the call. The merge tests build a small chat in time order and then
 * probe or extend it. Content fields are joined with "^", and an absent field leaves its place
 * empty.
 */
#include "WxChatMerge.h"
#include "WxMessageContent.h"

#include <gtest/gtest.h>

namespace {

struct GuessCase {
    const char* text;
    int32_t kind;
};

// The order of the tests matters where a text fits several kinds: a closed title together with a
// duration gives 49, while the same duration inside voipmsg without a title gives 50. A title that
// never closes does not count, so that text falls through to 1.
TEST(WxMessageContent, GuessesTheKindByTheFirstTestThatHolds) {
    const GuessCase cases[] = {
        {"<msg><img aeskey=\"k\" /></msg>", 3},
        {"<title>no end and nothing else", 1},
        {"<title>t</title><duration>5</duration>", 49},
        {"<voipmsg><duration>5</duration></voipmsg>", 50},
        {"<location x=\"1\" label=\"Here\" />", 48},
        {"<msg username=\"u\" alias=\"a\" />", 42},
        {"<voicemsg length=\"1\" />", 34},
        {"<videomsg length=\"1\" />", 43},
        {"<emoji md5=\"m\" />", 47},
        {"hello", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(GuessWxMessageType(c.text), c.kind) << c.text;
}

TEST(WxMessageContent, ExtractorsNeedTheirElementAndANonEmptyValue) {
    EXPECT_EQ(ExtractXmlTitle("<title><![CDATA[T]]></title>"), "T");
    EXPECT_EQ(ExtractXmlTitle("<title>Plain</title>"), "Plain");
    EXPECT_EQ(ExtractXmlTitle("<title></title>"), std::nullopt);
    EXPECT_EQ(ExtractEmojiMd5("<emoji md5=\"abc\" />"), "abc");
    EXPECT_EQ(ExtractEmojiMd5("md5=\"abc\""), std::nullopt);
    EXPECT_EQ(ExtractImageAesKey("<img aeskey=\"k1\" />"), "k1");
    EXPECT_EQ(ExtractVideoAesKey("<videomsg aeskey=\"k2\" />"), "k2");
    EXPECT_EQ(ExtractVoiceBufId("<voicemsg bufid=\"9\" />"), "9");
    // The time is looked up behind voiplocalinfo, which itself must follow voipinvitemsg. The next
    // case holds the same three pieces with the first two swapped and gives nothing.
    EXPECT_EQ(ExtractVoipRecvTime("<voipinvitemsg></voiplocalinfo><recvtime>77</recvtime>"), "77");
    EXPECT_EQ(ExtractVoipRecvTime("</voiplocalinfo><voipinvitemsg><recvtime>77</recvtime>"), std::nullopt);
    EXPECT_EQ(ExtractLocationX("<location x=\"22.5\" />"), "22.5");
    EXPECT_EQ(ExtractCardUserName("<msg username=\"wxid_c\" alias=\"\" />"), "wxid_c");
    // Both an emoji md5 and a title are present here, and the title wins as the key.
    EXPECT_EQ(ExtractWxMessageKey("<emoji md5=\"abc\" /><title>T</title>"), "T");
}

struct LinkCase {
    const char* text;
    int32_t kind;
    const char* content;
    // An empty string and no value are different results: a link without a title element returns
    // "", a red packet returns nullopt.
    std::optional<std::string> title;
};

TEST(WxMessageContent, LinkContentHasFourFieldsOrBecomesARedPacketOrAFile) {
    const LinkCase cases[] = {
        {"<appmsg></appmsg>", 49, "^^^", ""},
        {"<title><![CDATA[News]]></title><url><![CDATA[http://u]]></url><thumburl>http://t</thumburl><des>D</des>", 49,
         "http://u^http://t^News^D", "News"},
        {"<title>微信红包</title>", 100001, "", std::nullopt},
        {"<title>report.pdf</title><type>6</type>", 100002, "", "report.pdf"},
        {"<type>6</type>", 100002, "", std::nullopt},
    };
    for (const auto& c : cases) {
        WxMessageNode node;
        // The kind is set before the call because the builder may replace it: it stays 49 for a
        // plain link and turns into 100001 or 100002 for a red packet or a file, whose content
        // stays empty.
        node.eType = 49;
        EXPECT_EQ(BuildLinkContent(c.text, node), c.title) << c.text;
        EXPECT_EQ(node.eType, c.kind) << c.text;
        EXPECT_EQ(node.sContent, c.content) << c.text;
    }
}

TEST(WxMessageContent, CardLocationAndCallContents) {
    WxMessageNode card;
    EXPECT_TRUE(BuildCardContent("<msg alias=\"\" username=\"wxid_c\" nickname=\"Cee\" smallheadimgurl=\"http://h\" />", card));
    EXPECT_EQ(card.sContent, "wxid_c^Cee^http://h");
    // The alias takes the place of the user name when it is not empty. The node is reused, so this
    // also shows that content is replaced, not appended to.
    EXPECT_TRUE(BuildCardContent("<msg alias=\"cee\" username=\"wxid_c\" x=\"1\" />", card));
    EXPECT_EQ(card.sContent, "cee^^");
    // With neither alias nor user name there is nobody to point to, and the builder reports
    // failure.
    EXPECT_FALSE(BuildCardContent("<msg alias=\"\" username=\"\" />", card));

    WxMessageNode place;
    BuildLocationContent("<location x=\"1\" label=\"Main St\" poiname=\"p\" />", place);
    EXPECT_EQ(place.sContent, "Main St");

    WxMessageNode call;
    BuildCallContent("<invitetype>1</invitetype><duration>35</duration>", call);
    EXPECT_EQ(call.sContent, "1^35");
    // A duration of 260 digits is dropped rather than cut, and a missing invite type counts as 0.
    // The 1 from the call before does not linger in the reused node.
    BuildCallContent("<duration>" + std::string(260, '9') + "</duration>", call);
    EXPECT_EQ(call.sContent, "0^");
}

TEST(WxMessageContent, FilePathKeepsOnlyAPlainExtension) {
    const std::string md5(32, 'a');
    EXPECT_EQ(WxFilePath(md5, 7, "report.pdf"), "OpenData/" + md5 + "/7.pdf");
    EXPECT_EQ(WxFilePath(md5, 7, "noextension"), "");
    // A title is outside input: its extension never adds a folder or a control character.
    EXPECT_EQ(WxFilePath(md5, 7, "x./../../etc\npasswd"), "OpenData/" + md5 + "/7.etcpasswd");
    // An extension of 40 characters gives no path at all; it is not shortened.
    EXPECT_EQ(WxFilePath(md5, 7, "x." + std::string(40, 'a')), "");
    EXPECT_EQ(WxMediaPath(3, md5, 5), "Img/" + md5 + "/5");
    EXPECT_EQ(WxMediaPath(62, md5, 5), "Video/" + md5 + "/5");
}

// Returns an owning pointer because the list takes over its nodes. Where a test only dereferences
// the result, the message lives until the end of that statement, long enough for the check.
std::unique_ptr<WxMessageNode> Msg(int32_t kind, int64_t time, std::string content, bool deleted = false) {
    auto m = std::make_unique<WxMessageNode>();
    m->eType = kind;
    m->lTime = time;
    m->sContent = std::move(content);
    m->bDelete = deleted;
    return m;
}

// Texts are compared from their start: "abcxyz" has 6 characters, so 2 must agree, and "ab" does;
// "xbcdefghi" already differs at the first. Links need equal content, while kind 3 matches on the
// second alone, even with empty content. Kind 34 finds no message of its kind.
TEST(WxChatMerge, DuplicateRulesByKind) {
    WxChatNode chat;
    chat.MessageList.PushBack(Msg(1, 100, "abcdefghi"));
    chat.MessageList.PushBack(Msg(49, 100, "u^t^T^d"));
    chat.MessageList.PushBack(Msg(3, 100, "Img/x/1"));
    chat.MessageList.PushBack(Msg(1, 200, "微信红包 恭喜发财", true));
    struct Case {
        int32_t kind;
        int64_t time;
        const char* content;
        bool duplicate;
    } cases[] = {
        {1, 100, "abcxyz", true},       // a third of the new text's length agrees
        {1, 100, "xbcdefghi", false},
        {1, 101, "abcdefghi", false},   // another second
        {49, 100, "u^t^T^d", true},
        {49, 100, "u^t^T^e", false},
        {3, 100, "", true},             // same kind, same second
        {34, 100, "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDuplicateWxMessage(*Msg(c.kind, c.time, c.content), chat), c.duplicate) << c.kind << c.content;
    // A red packet repeats a deleted text that starts with its title, which takes its kind.
    EXPECT_TRUE(IsDuplicateWxMessage(*Msg(100001, 200, ""), chat));
    // The check is not read-only: a match rewrites the kind of the stored message. The repeated
    // call below must therefore still match, now against a tail of kind 100001.
    EXPECT_EQ(chat.MessageList.pTail()->eType, 100001);
    EXPECT_TRUE(IsDuplicateWxMessage(*Msg(100001, 200, ""), chat));
}

// Starting from a, b, c, the first insert lands behind b and the second in front of it, both at
// time 200. A message older than the whole list becomes its head.
TEST(WxChatMerge, CarvedMessagesGoAfterEqualTimesSideMessagesBefore) {
    WxChatNode chat;
    chat.MessageList.PushBack(Msg(1, 100, "a"));
    chat.MessageList.PushBack(Msg(1, 200, "b"));
    chat.MessageList.PushBack(Msg(1, 300, "c"));
    InsertAfterSameTime(chat, Msg(1, 200, "after"));
    InsertBeforeSameTime(chat, Msg(1, 200, "before"));
    InsertAfterSameTime(chat, Msg(1, 50, "first"));
    std::vector<std::string> order;
    for (const auto& m : chat.MessageList) order.push_back(m.sContent);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "a", "before", "b", "after", "c"}));
}

}  // namespace
