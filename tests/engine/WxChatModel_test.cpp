/*
 * Checks how one stored chat message is turned into what a reader sees. Its Content is a single
 * string whose parts are separated by carets; the tests split it for calls, links and cards, show
 * it as text, and join it to an account folder to find media files. A message built here carries
 * just a kind and Content, so the media tests must also set sRoot and Resources before asking for
 * a path or bytes. Expected labels are text keys in angle brackets, such as <CallFormat2>, which
 * keeps the checks apart from the wording of a language. System notices in markup and the
 * account's keyed conversations are checked separately.
 */
#include "FakeResourceLookup.h"
#include "KeyEchoTexts.h"
#include "NSWxChatAccount.h"
#include "NSWxChatModel.h"
#include "TempDir.h"
#include "WxSystemText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>


namespace {

// Leaves sRoot and Resources at their defaults, which is enough for the tests that only split or
// show Content.
NSWxChatModel Message(int64_t kind, std::string content) {
    NSWxChatModel m;
    m.eType = kind;
    m.Content = std::move(content);
    return m;
}

using WxChatModelText = KeyEchoTexts;

}  // namespace

TEST_F(WxChatModelText, CallSplitsInviteTypeAndDuration) {
    struct Case { const char* content; const char* invite; const char* text; };
    // A duration above zero is shown as minutes and seconds without padding: 75 gives 1:15 and
    // 3600 gives 60:0. Zero, negative, missing or non-numeric durations give the text without a
    // time. The invite type falls back to "0" just for wholly empty content; "^75" keeps its empty
    // first part. The clamped value is 9223372036854775807 seconds, which is 153722867280912930
    // minutes and 7 seconds.
    const Case cases[] = {
        {"1^75", "1", "<CallFormat2>: 1:15"},
        {"0^59", "0", "<CallFormat2>: 0:59"},
        {"1^3600^extra", "1", "<CallFormat2>: 60:0"},
        {"0^ 90s", "0", "<CallFormat2>: 1:30"},  // leading number of the duration text
        {"^75", "", "<CallFormat2>: 1:15"},     // an empty first part is kept as it is
        {"1^0", "1", "<CallFormat1>"},
        {"1^-20", "1", "<CallFormat1>"},
        {"1^", "1", "<CallFormat1>"},
        {"0^abc", "0", "<CallFormat1>"},
        {"1", "1", "<CallFormat1>"},
        {"", "0", "<CallFormat1>"},
        // A duration past the 64-bit range is clamped, not wrapped into a negative value.
        {"1^99999999999999999999", "1", "<CallFormat2>: 153722867280912930:7"},
    };
    for (const auto& c : cases) {
        // The checks inside the handler would pass unnoticed if it never ran, so its runs are
        // counted. The count is read right after the call, so the handler must run before
        // AnalysisCall returns.
        int calls = 0;
        Message(50, c.content).AnalysisCall([&](const std::string& invite, const std::string& text) {
            ++calls;
            EXPECT_EQ(invite, c.invite) << c.content;
            EXPECT_EQ(text, c.text) << c.content;
        });
        EXPECT_EQ(calls, 1) << c.content;
    }
}

TEST_F(WxChatModelText, LinkAndCardPartsComeBackInDisplayOrder) {
    struct LinkCase { const char* content; const char* desc; const char* title; const char* url; const char* thumb; };
    // Stored order is url, thumb, title, description, while the handler receives description,
    // title, url, thumb. So "A^B" fills only url and thumb, and a fifth part such as "more" is
    // dropped. Missing parts arrive as empty strings, and the handler still runs once.
    const LinkCase links[] = {
        {"http://u^http://t^Title^About", "About", "Title", "http://u", "http://t"},
        {"A^B", "", "", "A", "B"},
        {"^^^", "", "", "", ""},
        {"", "", "", "", ""},
        {"u^t^ti^de^more", "de", "ti", "u", "t"},
    };
    for (const auto& c : links) {
        int calls = 0;
        Message(49, c.content).AnalysisURL([&](const std::string& desc, const std::string& title,
                                               const std::string& url, const std::string& thumb) {
            ++calls;
            EXPECT_EQ(desc, c.desc) << c.content;
            EXPECT_EQ(title, c.title) << c.content;
            EXPECT_EQ(url, c.url) << c.content;
            EXPECT_EQ(thumb, c.thumb) << c.content;
        });
        EXPECT_EQ(calls, 1) << c.content;
    }

    struct CardCase { const char* content; const char* nick; const char* idLine; const char* head; };
    // Stored order is id, nickname, head picture. The id is shown behind its label even when it is
    // empty, so empty content still gives "<WXSMSNum>:".
    const CardCase cards[] = {
        {"alias_1^Nick^http://h/0", "Nick", "<WXSMSNum>:alias_1", "http://h/0"},
        {"wxid_9", "", "<WXSMSNum>:wxid_9", ""},
        {"", "", "<WXSMSNum>:", ""},
    };
    for (const auto& c : cards) {
        int calls = 0;
        Message(42, c.content).AnalysisBcard(
            [&](const std::string& nick, const std::string& idLine, const std::string& head) {
                ++calls;
                EXPECT_EQ(nick, c.nick) << c.content;
                EXPECT_EQ(idLine, c.idLine) << c.content;
                EXPECT_EQ(head, c.head) << c.content;
            });
        EXPECT_EQ(calls, 1) << c.content;
    }

    // Empty handlers receive nothing and do no harm.
    const auto m = Message(50, "1^5");
    m.AnalysisCall({});
    m.AnalysisURL({});
    m.AnalysisBcard({});
}

TEST_F(WxChatModelText, DisplayTextByKind) {
    struct Case { int64_t kind; const char* content; const char* shown; };
    // The label and the content are joined by one space only when there is content, so kind 64
    // with nothing stored has no trailing blank. Kind 47 shows a bracketed label instead of its
    // content. The remaining kinds, 9999 included, return Content unchanged; a link keeps its
    // carets here because only AnalysisURL splits it.
    const Case cases[] = {
        // A system message: the label, then what it says.
        {10000, "You recalled a message", "<WXChatRecordSys> You recalled a message"},
        {10002, "revoked", "<WXChatRecordSys> revoked"},
        {64, "", "<WXChatRecordSys>"},
        {47, "", "[<WxTypeExp>]"},
        {1, "hello", "hello"},
        {48, "Main Street", "Main Street"},
        {49, "u^t^ti^de", "u^t^ti^de"},
        {100001, "", ""},                      // red packet
        {100002, "OpenData/ab/7.pdf", "OpenData/ab/7.pdf"},  // file
        {9999, "unknown kind", "unknown kind"},
    };
    for (const auto& c : cases) EXPECT_EQ(Message(c.kind, c.content).AnalysisTXT(), c.shown) << c.kind;
}

// A notice in "<sysmsg" markup reads as its text: a recall's replacement text, a template with
// its fields filled from its links (nicknames, else user names, joined by the link's separator),
// else the character data; never the markup. A plain text stays as stored, without its tags.
TEST(WxSystemText, NoticesReadAsText) {
    // The empty plain element must not win over the template that follows it. The names link has
    // two members: the first gives "Carol & Co" once its entity is decoded, the second has an
    // empty nickname and falls back to wxid_d. With the link's own separator the field becomes
    // "Carol & Co、wxid_d".
    const std::string invite =
        "<sysmsg type=\"sysmsgtemplate\"><sysmsgtemplate><content_template type=\"tmpl_type_profile\">"
        "<plain><![CDATA[]]></plain><template><![CDATA[\"$username$\" invited \"$names$\" to the group chat]]></template>"
        "<link_list><link name=\"username\" type=\"link_profile\"><memberlist><member><username><![CDATA[wxid_a]]>"
        "</username><nickname><![CDATA[Alice Wang]]></nickname></member></memberlist></link>"
        "<link name=\"names\" type=\"link_profile\"><memberlist>"
        "<member><username>wxid_c</username><nickname>Carol &amp; Co</nickname></member>"
        "<member><username>wxid_d</username><nickname></nickname></member></memberlist>"
        "<separator><![CDATA[、]]></separator></link></link_list></content_template></sysmsgtemplate></sysmsg>";
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    // Blanks in plain text are kept, but in other markup a run of them between words becomes one,
    // as in "Group  name". In "$who$ paid $5 to $names$" the dollar before 5 must not pair with
    // the one that opens $names$, or that field would be lost. $who$ has no link and stays as
    // written. Angle brackets that come from CDATA, as in "<Hikers>", are text and survive.
    const Case cases[] = {
        {"plain text stays", "  \"Alice\" joined  ", "  \"Alice\" joined  "},
        {"a plain text's inline link reads as its words",
         "Li Wei has enabled friend confirmation. "
         "<a href=\"weixin://findfriend/verifycontact\">Send Friend Request</a>",
         "Li Wei has enabled friend confirmation. Send Friend Request"},
        {"a quoted > inside a plain text's tag", "<a href=\"weixin://x?a>b\" class='c>d'>Open</a> it",
         "Open it"},
        {"a < that opens no tag stays", "Tom <3 Jerry, 1 < 2 and <a href=\"never closed",
         "Tom <3 Jerry, 1 < 2 and <a href=\"never closed"},
        {"a recall", "<sysmsg type=\"revokemsg\"><revokemsg><session>x@chatroom</session><msgid>5</msgid>"
                     "<replacemsg><![CDATA[\"Alice\" recalled a message]]></replacemsg></revokemsg></sysmsg>",
         "\"Alice\" recalled a message"},
        {"a template", invite, "\"Alice Wang\" invited \"Carol & Co、wxid_d\" to the group chat"},
        {"a member prefix before the markup", "room@chatroom:\n" + invite,
         "\"Alice Wang\" invited \"Carol & Co、wxid_d\" to the group chat"},
        {"a field without its link, a lone $",
         "<sysmsg><template>$who$ paid $5 to $names$</template><link name=\"names\"><plain>you</plain></link></sysmsg>",
         "$who$ paid $5 to you"},
        {"other markup: its character data", "<sysmsg type=\"x\"><a>Group  name</a>\n<b><![CDATA[is <Hikers>]]></b></sysmsg>",
         "Group name is <Hikers>"},
        {"unclosed markup", "<sysmsg><template>never closed", "never closed"},
    };
    for (const Case& c : cases) EXPECT_EQ(WxReadableSystemText(c.stored), c.shown) << c.name;
    // One field repeated across a long template: the result stays bounded.
    std::string many = "<sysmsg><template>";
    // A template of about 60,000 bytes would grow to 20,000 × 1,000 = 20 million bytes if each
    // field were filled, so the limit has to hold on the output, not on the input.
    for (int i = 0; i < 20000; ++i) many += "$n$";
    many += "</template><link name=\"n\"><plain>" + std::string(1000, 'x') + "</plain></link></sysmsg>";
    EXPECT_LE(WxReadableSystemText(many).size(), kWxNoticeMaxBytes);
}

TEST(WxChatModelMedia, PathsAreBuiltPerKindAndStayInTheAccountFolder) {
    const std::string root = "/var/mobile/Containers/Data/Application/A1/Documents/0123abcd";
    // The test keeps its own pointer to the lookup that the messages share, so it can read
    // afterwards which paths were asked for.
    auto lookup = std::make_shared<FakeResourceLookup>();
    lookup->wx[root + "/Img/h1/12.pic_thum"] = "/b/aa/thumb";
    lookup->wx[root + "/Img/h1/12.pic"] = "/b/bb/pic";
    lookup->wx[root + "/Video/h2/3.video_thum"] = "/b/cc/vthumb";
    lookup->wx[root + "/Video/h2/3.mp4"] = "/b/dd/video";
    lookup->wx[root + "/Audio/h3/5.aud"] = "/b/ee/voice";
    lookup->wx[root + "/Img/h1/..x.pic"] = "/b/ff/dots";

    using F = NSWxChatModel::MediaFile;
    // A null asked means the lookup must not be called at all. That tells a refused path from one
    // that was asked for and not found, since both give an empty result.
    struct Case { F which; const char* content; const char* asked; const char* found; };
    // In "Img/../../Documents/secret" the first ".." only undoes Img, but the second leaves
    // 0123abcd, so the path is refused although it starts inside. Only a whole ".." part climbs;
    // "..x" is an ordinary name.
    const Case cases[] = {
        {F::PicThum, "Img/h1/12", "/Img/h1/12.pic_thum", "/b/aa/thumb"},
        {F::PicImage, "Img/h1/12", "/Img/h1/12.pic", "/b/bb/pic"},
        {F::VideoThum, "Video/h2/3", "/Video/h2/3.video_thum", "/b/cc/vthumb"},
        {F::Video, "Video/h2/3", "/Video/h2/3.mp4", "/b/dd/video"},
        {F::Audio, "Audio/h3/5", "/Audio/h3/5.aud", "/b/ee/voice"},
        {F::Audio, "Audio/h3/6", "/Audio/h3/6.aud", ""},         // not in the backup
        {F::PicImage, "Img/h1/..x", "/Img/h1/..x.pic", "/b/ff/dots"},  // dots inside a name are fine
        // Content that climbs out of the account folder is never looked up.
        {F::Audio, "../../../../Library/Preferences/x", nullptr, ""},
        {F::PicImage, "Img/../../Documents/secret", nullptr, ""},
        {F::Video, "../x", nullptr, ""},
    };
    for (const auto& c : cases) {
        // The kind stays 3 even for audio and video: the suffix follows from the requested
        // MediaFile, not from the message's kind.
        auto m = Message(3, c.content);
        m.sRoot = root;
        m.Resources = lookup;
        // The lookup is shared by all cases, so paths asked for by the previous one must be
        // cleared first.
        lookup->asked.clear();
        EXPECT_EQ(m.MediaFilePath(c.which).path, c.found) << c.content;
        if (c.asked) {
            // Exactly one path may be asked for; trying a second suffix after a miss would fail
            // here.
            EXPECT_EQ(lookup->asked, std::vector<std::string>{root + c.asked}) << c.content;
        } else {
            EXPECT_TRUE(lookup->asked.empty()) << c.content;
        }
    }

    auto video = Message(43, "Video/h2/3");
    video.sRoot = root;
    video.Resources = lookup;
    EXPECT_EQ(video.VideoFilePath().path, "/b/dd/video");
    // No .aud entry exists for Video/h2/3, so the same message gives a video but no voice file.
    EXPECT_EQ(video.AudioFilePath().path, "");
    video.Resources = nullptr;
    EXPECT_EQ(video.VideoFilePath().path, "") << "without a lookup nothing is found";
}

// The picture is read inside the backup folder the lookup found it in: a file that became a
// link out of the folder after the scan is not read.
TEST(WxChatModelMedia, PictureBytesAreReadFromTheResolvedFile) {
    const TempDir temp("wxmodel");
    const std::filesystem::path& dir = temp.Path();
    std::filesystem::create_directories(dir / "backup");
    // Both files hold seven bytes with a zero as the fourth, so the length is passed explicitly.
    // Reading them as a C string would stop after three.
    const auto file = (dir / "backup" / "picture").string();
    { std::ofstream(file, std::ios::binary).write("\xff\xd8\xff\x00jpg", 7); }
    { std::ofstream(dir / "outside", std::ios::binary).write("\xff\xd8\xff\x00out", 7); }
    std::filesystem::create_symlink(dir / "outside", dir / "backup" / "link");

    auto lookup = std::make_shared<FakeResourceLookup>();
    // The link's own path lies in this folder, so comparing path text would accept it; only where
    // it leads shows that it is outside.
    lookup->folder = dir / "backup";
    lookup->wx["r/Img/h/1.pic"] = file;
    lookup->wx["r/Img/h/2.pic"] = (dir / "backup" / "gone").string();
    lookup->wx["r/Img/h/3.pic"] = (dir / "backup").string();  // a folder is no picture file
    lookup->wx["r/Img/h/5.pic"] = (dir / "backup" / "link").string();

    // nullopt means no picture could be read, which is not equal to an empty vector of bytes.
    struct Case { const char* content; std::optional<std::vector<uint8_t>> bytes; };
    const Case cases[] = {
        {"Img/h/1", std::vector<uint8_t>{0xff, 0xd8, 0xff, 0x00, 'j', 'p', 'g'}},
        {"Img/h/2", std::nullopt},
        {"Img/h/3", std::nullopt},
        {"Img/h/4", std::nullopt},  // not in the backup
        {"Img/h/5", std::nullopt},  // a link out of the backup
    };
    for (const auto& c : cases) {
        auto m = Message(3, c.content);
        m.sRoot = "r";
        m.Resources = lookup;
        EXPECT_EQ(m.PicImageData(), c.bytes) << c.content;
    }
}

TEST(WxChatAccount, ConversationsAreStoredReplacedAndRemovedByKey) {
    NSWxChatAccount account;
    auto first = std::make_shared<NSWxChatGroup>();
    auto second = std::make_shared<NSWxChatGroup>();
    // A check for an empty name would not catch an unnamed conversation, because the default has
    // length one.
    EXPECT_EQ(first->FrinedWxNicek, " ") << "a new conversation's name is one space";
    EXPECT_TRUE(first->WxSMSList.empty() && first->SearchWxSMSList.empty());

    account.AddWXChatFriendObj(first, "wxid_a");
    EXPECT_EQ(account.GetWXCharFriendobj("wxid_a"), first);
    EXPECT_EQ(account.GetWXCharFriendobj("wxid_b"), nullptr);
    // Adding under a key already in use replaces the conversation, so the list still holds one
    // entry.
    account.AddWXChatFriendObj(second, "wxid_a");
    EXPECT_EQ(account.GetWXCharFriendobj("wxid_a"), second);
    EXPECT_EQ(account.WXChatFriendList.size(), 1u);
    // Adding null removes the key itself; no null entry is left behind in the list.
    account.AddWXChatFriendObj(nullptr, "wxid_a");
    EXPECT_EQ(account.GetWXCharFriendobj("wxid_a"), nullptr);
    EXPECT_TRUE(account.WXChatFriendList.empty());

    // The account has let go of this conversation, but the test's own pointer keeps it alive.
    first->AddWXSMSContent(std::make_shared<NSWxChatModel>(Message(1, "a")));
    first->AddWXSMSContent(std::make_shared<NSWxChatModel>(Message(1, "b")));
    // Stops the test on a wrong size, because the next line indexes the second message.
    ASSERT_EQ(first->WxSMSList.size(), 2u);
    EXPECT_EQ(first->WxSMSList[1]->Content, "b");
}
