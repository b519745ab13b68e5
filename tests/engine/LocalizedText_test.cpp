/*
 * Checks that a text's key goes through the installed lookup, which stays in force until replaced,
 * and that values fill the placeholders of a format.
 */
#include "LocalizedText.h"

#include <gtest/gtest.h>

TEST(LocalizedText, MissingLookupShowsTheKey) {
    SetTextLookup(nullptr);
    EXPECT_EQ(LocalizedText("PROGRESSTXT_SMS"), "PROGRESSTXT_SMS");
    SetTextLookup([](std::string_view k) { return std::string("<").append(k).append(">"); });
    EXPECT_EQ(LocalizedText("A"), "<A>");
    SetTextLookup(nullptr);
}

TEST(LocalizedText, PlaceholdersAreFilledNeverFormatted) {
    struct Case { const char* format; std::vector<std::string> values; const char* want; };
    // Too few values leave nothing in the placeholder's place: with only "x" given, both %s and %n
    // vanish and their two spaces remain. Numbered positions count from 1.
    const Case cases[] = {
        {"Scanning %@ (%d/%d)", {"SMS", "3", "10"}, "Scanning SMS (3/10)"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"100%% done", {}, "100% done"},
        {"missing %@ and %s %n", {"x"}, "missing x and  "},
        {"%lld items", {"7"}, "7 items"},
        {"trailing %", {}, "trailing %"},
        {"%99999999999999999999999$@ and %0$@ stay empty", {"a"}, " and  stay empty"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(c.format, c.values), c.want) << c.format;
}
