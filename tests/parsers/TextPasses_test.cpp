// Texts a parser changes or splits are ordinary input of any length: each is worked through in
// passes over it, never moved or searched again from each piece, so that a long one ends well
// within the watch.
#include "CAddressBook.h"
#include "NoteBodies.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// A body of the older note store of 8 MiB of lines in divisions, with line breaks and blanks,
// becomes its text. Before, every division moved the whole rest of the body: 46 s for 8 MiB
// (3.2 s for 2 MiB, minutes for 16 MiB).
TEST(TextPasses, ALongNoteOfTheOlderStoreBecomesItsText) {
    std::string html = "Long note", text = "Long note\n";
    for (int i = 0; html.size() < (size_t(8) << 20); ++i) {
        html += "<div>line&nbsp;" + std::to_string(i) + "<br></div>";
        text += "line " + std::to_string(i) + "\n\n";
    }
    Watchdog watch([] {}, std::chrono::seconds(30));
    const auto made = NoteHtmlToText(html);
    EXPECT_FALSE(watch.Finish()) << "the note was still being read when the watch ran out";
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made == text) << made->size() << " bytes, not " << text.size();
}

// A phone text of a deleted full-text row is read from the database as it stands: one of
// 400,000 blanks between two numbers is split. Before, each empty piece was erased from the front
// of all the pieces after it: 70 s of moving.
TEST(TextPasses, APhoneTextOfManyPiecesIsSplit) {
    const std::string text = "138 1234 5678" + std::string(400'000, ' ') + "13912345678 +8613912345678";
    Watchdog watch([] {}, std::chrono::seconds(30));
    const std::vector<std::string> numbers = CAddressBook::SplitPhoneTokens(text);
    EXPECT_FALSE(watch.Finish()) << "the split ran past the watch";
    EXPECT_EQ(numbers, (std::vector<std::string>{"13812345678", "13912345678"}));
}
