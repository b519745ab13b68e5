/*
 * Pins the results of the time and text helpers, mostly through tables of input and expected value
 * whose loops print the input of a failing row. The rows stand for rules at their edges: inclusive
 * bounds, empty input, counts of zero or below, bytes outside ASCII. The tests don't depend on
 * each other's order, but the one for local time changes the process's time zone and has to put it
 * back. Only the plausibility test reads the real clock, with wide margins.
 */
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

TEST(TextHelpersTime, AppleTimeAndPlausibility) {
    // 978307200 is the number of seconds from 1970-01-01 to 2001-01-01, both UTC, so adding it
    // turns an Apple time into a Unix time.
    EXPECT_EQ(MacAbsoluteToUnixTime(0), 978307200);
    EXPECT_EQ(MacAbsoluteToUnixTime(-978307200), 0);
    // Carved garbage must not overflow; it saturates and is then rejected.
    EXPECT_EQ(MacAbsoluteToUnixTime(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(IsPlausibleTime(MacAbsoluteToUnixTime(std::numeric_limits<int64_t>::max())));

    struct Case { int64_t t; std::optional<int64_t> latest; bool ok; };
    // A fixed latest time keeps the table independent of the clock. Both bounds are inclusive: now
    // passes and now + 1 does not, unless no latest time is given. The lower bound, 978278400,
    // lies 28800 seconds before 978307200, which is midnight of 2001-01-01 at UTC+8.
    const int64_t now = 1700000000;
    const Case cases[] = {
        {978278399, std::nullopt, false}, {978278400, std::nullopt, true}, {-5, std::nullopt, false},
        {now, now, true},                 {now + 1, now, false},           {now + 1, std::nullopt, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlausibleTimeAt(c.t, c.latest), c.ok) << c.t;

    const int64_t current = CurrentUnixTime();
    EXPECT_TRUE(IsPlausibleTime(current - 60));
    EXPECT_FALSE(IsPlausibleTime(current + 86400));
    EXPECT_TRUE(IsPlausibleTime(current + 86400, /*bAllowFuture=*/true));
}

TEST(TextHelpersTime, FormatLocalTime) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may change or free the text that getenv points to; from here on
    // old only tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatLocalTime(978307200, "%Y-%m-%d"), "2001-01-01");
    EXPECT_EQ(FormatLocalTime(978307199, "%Y/%m/%d %H:%M:%S"), "2000/12/31 23:59:59");
    EXPECT_EQ(FormatLocalTime(0, ""), "");
    // A time beyond what the calendar functions can convert gives the empty text.
    EXPECT_EQ(FormatLocalTime(std::numeric_limits<int64_t>::max(), "%Y-%m-%d"), "");
    // A long result is not cut.
    EXPECT_EQ(FormatLocalTime(0, std::string(300, 'x') + "%Y").size(), 304u);
    // POSIX counts the offset westward, so -8 means eight hours ahead: 978278399 + 28800 =
    // 978307199, the last second of 2000.
    setenv("TZ", "CST-8", 1);  // UTC+8 without a zone database
    tzset();
    EXPECT_EQ(FormatLocalTime(978278399, "%Y-%m-%d %H:%M:%S"), "2000-12-31 23:59:59");
    // A TZ that was unset has to be unset again, as an empty value is not the same. The checks
    // above are EXPECT, not ASSERT, so a failing one still reaches this.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(TextHelpersTime, LeadingDigitsValue) {
    struct Case { int64_t v; int n; int64_t want; };
    // A value of no more than n digits comes back whole, n = 0 still gives one digit (987 gives
    // 9), and a negative value is returned unchanged.
    const Case cases[] = {
        {123456789012345678, 9, 123456789}, {123456789, 9, 123456789}, {12345, 9, 12345},
        {std::numeric_limits<int64_t>::max(), 19, std::numeric_limits<int64_t>::max()},
        {std::numeric_limits<int64_t>::max(), 1, 9}, {987, 0, 9}, {0, 9, 0}, {-123456789012, 9, -123456789012},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingDigitsValue(c.v, c.n), c.want) << c.v << " n=" << c.n;
}

TEST(TextHelpersTests, Predicates) {
    struct Case { const char* s; bool digits, phone, id; };
    const Case cases[] = {
        {"", false, false, false},
        {"0", true, false, false},
        {"12 3", false, true, false},
        {"+1 2", false, false, false},                  // only two digits
        {"123-4567", false, true, true},
        {"12a", false, false, false},
        {"1\xC2\xA0" "2\xC2\xA0" "3", false, true, false},  // no-break spaces separate
        {"12\xC2", false, true, false},                   // a lone C2 counts like a digit
        {"\xC2\xA0\xC2\xA0\xC2\xA0", false, false, false},
        {"\?\?\?---", false, false, false},
        {"abcde", false, false, false},
        {"abcdef", false, false, true},
        {"abcdefghijklmnopqrstu", false, false, false},   // 21 letters
        {"abc.def", false, false, false},
        {"wx_id-12@host99", false, false, true},
        {"1234567890", true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAllDigits(c.s), c.digits) << '"' << c.s << '"';
        EXPECT_EQ(LooksLikePhoneNumber(c.s), c.phone) << '"' << c.s << '"';
        EXPECT_EQ(IsIdString(c.s), c.id) << '"' << c.s << '"';
    }
}

TEST(TextHelpersTests, WeChatTexts) {
    EXPECT_TRUE(IsRedPacketTitle("微信红包"));
    EXPECT_FALSE(IsRedPacketTitle("微信红包 "));
    EXPECT_FALSE(IsRedPacketTitle(""));
    EXPECT_TRUE(IsAppMessageType6("<msg><appmsg><type>6</type></appmsg></msg>"));
    EXPECT_FALSE(IsAppMessageType6("<type>60</type>"));
    const std::string greeting = "微信红包 我给你发了一个红包,赶紧去拆!";
    EXPECT_TRUE(IsRedPacketGreeting(greeting));
    EXPECT_TRUE(IsRedPacketGreeting(greeting + "tail"));
    // In UTF-8 the greeting takes 54 bytes: 16 for the title, space and punctuation less one, so
    // 53 bytes lack just the final "!".
    EXPECT_FALSE(IsRedPacketGreeting(greeting.substr(0, 53)));
    EXPECT_FALSE(IsRedPacketGreeting("微信红包 我给你发了一个红包，赶紧去拆！"));  // full-width punctuation
}

TEST(TextHelpersTests, LooseStringEqual) {
    struct Case { const char* a; const char* b; int n; bool want; };
    // The rows fit a compared length of a's size divided by n, at least one byte: 9 / 3 = 3 bytes
    // for "abcdefghi". The length comes from a alone, so swapping a and b can change the answer.
    const Case cases[] = {
        {"abcdefghi", "abcXXXXXX", 3, true},   // first third of a
        {"abcdefghi", "abdXXXXXX", 3, false},
        {"abcdefghi", "ab", 3, false},          // b shorter than the compared part
        {"ab", "aZ", 3, true},                  // up to 3 bytes: first byte only
        {"ab", "Zb", 3, false},
        {"", "", 3, true},
        {"", "x", 3, false},
        {"x", "", 3, false},
        {"abcdef", "abcdeX", 1, false},         // n = 1 compares all of a
        {"abcdef", "abcdefgh", 0, true},        // n below 1 counts as 1
    };
    for (const auto& c : cases) EXPECT_EQ(LooseStringEqual(c.a, c.b, c.n), c.want) << c.a << " / " << c.b;
}

TEST(TextHelpersChanges, NormalizePhoneNumber) {
    struct Case { const char* in; const char* want; };
    // A plus sign takes exactly two digits with it, so "+852..." keeps its 2; a leading 0 that
    // belongs to the number stays.
    const Case cases[] = {
        {"+86 138 0013 8000", "13800138000"},
        {"(010) 6552-9988", "01065529988"},
        {"+85212345678", "212345678"},
        {"0086+86 139", "139"},
        {"+86 +852 9876", "29876"},
        {"abc", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizePhoneNumber(c.in), c.want) << c.in;
}

TEST(TextHelpersChanges, LowerReplaceSplitFind) {
    std::string s = "IMG_0001.JPG ÄÖ";
    EXPECT_EQ(AsciiToLower(s), "img_0001.jpg ÄÖ");

    struct Rep { const char* text; const char* from; const char* to; const char* want; };
    const Rep reps[] = {
        {"a<br><br>b", "<br>", "\n", "a\n\nb"},
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
        {"abc", "", "x", "abc"},
        {"abcabc", "abc", "", ""},
    };
    for (const auto& r : reps) {
        std::string t = r.text;
        ReplaceAll(t, r.from, r.to);
        EXPECT_EQ(t, r.want) << r.text;
    }

    using V = std::vector<std::string>;
    // Each delimiter ends a piece, so three of them give four pieces, empty ones included; the
    // empty text gives one empty piece.
    EXPECT_EQ(SplitByDelimiters("a,,b;", ",;"), (V{"a", "", "b", ""}));
    EXPECT_EQ(SplitByDelimiters("", ","), (V{""}));
    EXPECT_EQ(SplitByDelimiters("a,b", ""), (V{"a,b"}));
    EXPECT_EQ(SplitByDelimiters("John  Smith", " "), (V{"John", "", "Smith"}));

    struct Find { const char* s; const char* p; int n; std::optional<size_t> want; };
    // Matches may overlap: "aa" stands in "aaaa" at 0, 1 and 2. An n of -1 asks for the last
    // match, while 0 and 1 both give the first.
    const Find finds[] = {
        {"aaaa", "aa", -1, 2},      {"aaaa", "aa", 0, 0},  {"aaaa", "aa", 1, 0},  {"aaaa", "aa", 2, 1},
        {"aaaa", "aa", 3, 2},       {"aaaa", "aa", 4, std::nullopt},
        {"x.sqlite.sqlite", ".sqlite", -1, 8},
        {"", "a", -1, std::nullopt}, {"abc", "", -1, std::nullopt}, {"abc", "d", -1, std::nullopt},
    };
    for (const auto& f : finds) EXPECT_EQ(FindNthSubstring(f.s, f.p, f.n), f.want) << f.s << " n=" << f.n;
}

TEST(TextHelpersChanges, CopyStringN) {
    EXPECT_FALSE(CopyStringN("abc", 0));
    EXPECT_FALSE(CopyStringN("abc", -1));
    EXPECT_EQ(CopyStringN("abcdef", 3), "abc");
    EXPECT_EQ(CopyStringN("ab", 10), "ab");
    // The explicit length 5 carries the NUL into the view; the copy ends before it although n
    // would allow more.
    EXPECT_EQ(CopyStringN(std::string_view("ab\0cd", 5), 5), "ab");
}
