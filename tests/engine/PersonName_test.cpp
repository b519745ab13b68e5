#include "PersonName.h"

#include <gtest/gtest.h>

TEST(PersonName, OneSpaceUnlessBothSidesOfTheJoinAreCjk) {
    struct Case {
        const char* last;
        const char* first;
        const char* joined;
    };
    const Case cases[] = {
        {"Parker", "Emma", "Parker Emma"},
        {"García", "Sofía", "García Sofía"},
        {"حداد", "ليلى", "حداد ليلى"},
        {"Иванова", "Анна", "Иванова Анна"},
        {"王", "小明", "王小明"},            // Han
        {"山田", "太郎", "山田太郎"},
        {"スミス", "ジョン", "スミスジョン"},  // Katakana
        {"김", "민준", "김민준"},             // Hangul
        {"𠀋", "明", "𠀋明"},                // Han beyond the basic plane
        {"Lee", "小明", "Lee 小明"},          // only one side CJK
        {"王", "Emma", "王 Emma"},
        {"王", "", "王"},
        {"", "Emma", "Emma"},
        {"", "", ""},
        {"\xE7\x8E", "明", "\xE7\x8E 明"},    // a broken last character is not CJK
    };
    for (const Case& c : cases) EXPECT_EQ(JoinPersonName(c.last, c.first), c.joined) << c.last << "|" << c.first;
}
