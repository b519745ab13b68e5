#include "BackupBesideOutside.h"
#include "BackupBuilder.h"
#include "BackupFileResolver.h"
#include "EngineLogCapture.h"
#include "OpenWatch.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
void Touch(const std::filesystem::path& p) { ASSERT_TRUE(WriteFileBytes(p, "x", 1)); }
}  // namespace

TEST(BackupFileResolver, MatchesNamesWithoutRegardToCase) {
    TempDir dir;
    std::filesystem::create_directories(dir / "ab");
    Touch(dir / "ab" / "abcdef0123");
    Touch(dir / "FLATUPPER");
    Touch(dir / "MixedCase");
    Touch(dir / "mixedcase");  // a second spelling: the exact one wins
    std::filesystem::create_directories(dir / "cd" / "folder");
    BackupFileResolver resolver(dir.Path());
    struct Case { const char* location; std::optional<std::filesystem::path> want; };
    const Case cases[] = {
        {"AB/ABCDEF0123", dir / "ab" / "abcdef0123"},
        {"ab/abcdef0123", dir / "ab" / "abcdef0123"},
        {"flatupper", dir / "FLATUPPER"},
        {"MixedCase", dir / "MixedCase"},
        {"mixedcase", dir / "mixedcase"},
        {"ab/missing", std::nullopt},
        {"zz/abcdef0123", std::nullopt},
        {"cd/folder", std::nullopt},  // a folder is no backup file
        // locations that would leave the backup folder never resolve
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../x", std::nullopt},
        {"ab/../FLATUPPER", std::nullopt},
        {"./FLATUPPER", std::nullopt},
        {"ab//abcdef0123", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = resolver.Resolve(c.location);
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.location;
        if (got && c.want) {
            EXPECT_EQ(*got, c.want->string()) << c.location;
        }
    }
}

TEST(BackupFileResolver, FindsFilesAddedAfterAFolderWasListed) {
    TempDir dir;
    std::filesystem::create_directories(dir / "ab");
    BackupFileResolver resolver(dir.Path());
    EXPECT_FALSE(resolver.Resolve("AB/AB01").has_value());
    Touch(dir / "ab" / "ab01");
    // The folder's time changes with the new file; set it explicitly so that a coarse clock
    // cannot hide the change.
    const auto later = std::filesystem::last_write_time(dir / "ab") + std::chrono::seconds(5);
    std::filesystem::last_write_time(dir / "ab", later);
    EXPECT_TRUE(resolver.Resolve("AB/AB01").has_value());
}

TEST(BackupFileResolver, OneSharedResolverPerFolderServesManyThreads) {
    TempDir dir;
    for (int i = 0; i < 16; ++i) {
        const std::string name = std::string("f").append(std::to_string(i)).append("abc");
        std::filesystem::create_directories(dir / name.substr(0, 2));
        Touch(dir / name.substr(0, 2) / name);
    }
    auto shared = BackupFileResolver::ForFolder(dir.Path());
    EXPECT_EQ(shared, BackupFileResolver::ForFolder(dir.Path() / ""));
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 16; ++i) {
                const std::string name = std::string("F").append(std::to_string(i)).append("ABC");
                if (shared->Resolve(name.substr(0, 2) + "/" + name)) ++found;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(found.load(), 64);
}

// A folder of the backup that is a link to a folder elsewhere is neither listed nor opened, nor
// is a file looked at through it, however its files are asked for (and asked again after the
// backup folder changed); the rest of the backup resolves as before. Before, its listing opened
// and read the folder outside, and only the file found there was refused.
TEST(BackupFileResolver, AFolderThatIsALinkIsNeitherListedNorOpened) {
    const BackupBesideOutside folders;
    const auto& backup = folders.backup;
    const auto& outside = folders.outside;
    Touch(backup / "ab" / "ab01");
    Touch(outside / "cd01");
    std::filesystem::create_directory_symlink(outside, backup / "cd");
    OpenWatch watch(outside);
    ASSERT_TRUE(watch.Watching());
    EngineLogCapture log;
    BackupFileResolver resolver(backup);
    for (const char* location : {"CD/CD01", "cd/cd01", "CD/MISSING"})
        EXPECT_FALSE(resolver.Resolve(location)) << location;
    Touch(backup / "ab" / "ab02");  // the backup changes: a file asked for again is looked up again
    const auto later = std::filesystem::last_write_time(backup) + std::chrono::seconds(5);
    std::filesystem::last_write_time(backup, later);
    EXPECT_FALSE(resolver.Resolve("CD/CD01"));
    EXPECT_EQ(resolver.Resolve("AB/AB01"), (backup / "ab" / "ab01").string());
    EXPECT_EQ(resolver.Resolve("AB/AB02"), (backup / "ab" / "ab02").string());
    EXPECT_FALSE(watch.FolderReached());
    EXPECT_TRUE(watch.Opened().empty());
    EXPECT_TRUE(log.Has("cd is not listed: it is reached through a link")) << testing::PrintToString(log.Lines());
}
