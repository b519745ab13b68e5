// Texts a parser changes or splits are ordinary input of any length: each is worked through in
// passes over it, never moved or searched again from each piece. The texts are long enough that
// a version that moves the rest at each piece runs for many minutes, past the hang guard, which
// a pass over them ends far inside in every build.
#include "CAddressBook.h"
#include "HangGuard.h"
#include "NoteBodies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A body of the older note store of 24 MiB of lines in divisions, with line breaks and blanks,
// becomes its text. Before, every division moved the whole rest of the body: 46 s for 8 MiB
// (3.2 s for 2 MiB, minutes for 16 MiB).
TEST(TextPasses, ALongNoteOfTheOlderStoreBecomesItsText) {
    std::string html = "Long note", text = "Long note\n";
    for (int i = 0; html.size() < (size_t(24) << 20); ++i) {
        html += "<div>line&nbsp;" + std::to_string(i) + "<br></div>";
        text += "line " + std::to_string(i) + "\n\n";
    }
    HangGuard guard("the note's reading");
    const auto made = NoteHtmlToText(html);
    guard.Finish();
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made == text) << made->size() << " bytes, not " << text.size();
}

// A phone text of a deleted full-text row is read from the database as it stands: one of
// 1,200,000 blanks between two numbers is split. Before, each empty piece was erased from the
// front of all the pieces after it: 70 s of moving for 400,000 blanks.
TEST(TextPasses, APhoneTextOfManyPiecesIsSplit) {
    const std::string text = "138 1234 5678" + std::string(1'200'000, ' ') + "13912345678 +8613912345678";
    HangGuard guard("the split");
    const std::vector<std::string> numbers = CAddressBook::SplitPhoneTokens(text);
    guard.Finish();
    EXPECT_EQ(numbers, (std::vector<std::string>{"13812345678", "13912345678"}));
}
