#include "ScanWorkFolder.h"

#include "EngineLogCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path WriteFile(const fs::path& path) {
    std::ofstream(path) << "a copy of the user's messages";
    return path;
}

// The folder as a program leaves it that ends without removing it (killed, crashed): made,
// written, and no longer held by anyone.
fs::path LeftBehind(const fs::path& parent) {
    ScanWorkFolder ended(parent, {});
    ended.SetKeep(true);
    WriteFile(ended.Path() / "rebuilt-123456.sqlite");
    return ended.Path();
}

}  // namespace

// A work folder that no program holds any more is one an ended program left behind, with the
// copies of the user's data in it: it is removed when the next work folder is made beside it,
// or at start. The folder of a program that still runs stays, and so does everything that is no
// work folder of the user's own: a file or another name (another program's "scan-XXXXXX" among
// them, as the temporary folder may hold), a link to a folder elsewhere.
TEST(ScanWorkFolder, AFolderNoProgramHoldsIsRemovedWhenTheNextStarts) {
    TempDir parent, elsewhere;
    ScanWorkFolder running(parent.Path(), {});
    const fs::path held = WriteFile(running.Path() / "rebuilt-000000.sqlite");
    const fs::path left = LeftBehind(parent.Path());
    ASSERT_TRUE(fs::exists(left / "rebuilt-123456.sqlite"));
    const fs::path leftWhileMade = parent / ".recory-scan-a1B2c3";
    ASSERT_TRUE(fs::create_directory(leftWhileMade));
    WriteFile(leftWhileMade / "rebuilt-654321.sqlite");
    const fs::path file = WriteFile(parent / "recory-scan-file01");
    ASSERT_TRUE(fs::create_directory(parent / "recory-scan-notes"));
    const fs::path otherName = WriteFile(parent / "recory-scan-notes" / "kept");
    ASSERT_TRUE(fs::create_directory(parent / "scan-a1B2c3"));
    const fs::path anotherProgram = WriteFile(parent / "scan-a1B2c3" / "kept");
    const fs::path outside = WriteFile(elsewhere / "kept");
    fs::create_directory_symlink(elsewhere.Path(), parent / "recory-scan-link01");

    EngineLogCapture log;
    ScanWorkFolder next(parent.Path(), {});
    ASSERT_FALSE(next.Path().empty());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(leftWhileMade));
    EXPECT_TRUE(log.Has("removed 2 work folders that an ended program left below " + parent.Path().string()))
        << testing::PrintToString(log.Lines());
    for (const fs::path& kept : {held, file, otherName, anotherProgram, outside, next.Path()})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(parent / "recory-scan-link01"));

    // At start, with no folder made.
    const fs::path leftAgain = LeftBehind(parent.Path());
    ScanWorkFolder::RemoveEnded(parent.Path());
    EXPECT_FALSE(fs::exists(leftAgain));
    for (const fs::path& kept : {held, next.Path()}) EXPECT_TRUE(fs::exists(kept)) << kept;
}
