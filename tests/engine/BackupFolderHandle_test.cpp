#include "BackupFolderHandle.h"

#include "BackupBesideOutside.h"
#include "BackupBuilder.h"
#include "OpenWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace fs = std::filesystem;

namespace {

// A backup folder with a file, a folder, links of each sort and a pipe, beside a folder outside
// it that one of its folders and one of its files lead to.
struct LinkedBackup : BackupBesideOutside {
    LinkedBackup() {
        EXPECT_TRUE(WriteFileBytes(backup / "ab" / "ab01", "inside", 6));
        EXPECT_TRUE(WriteFileBytes(backup / "Manifest.db", "manifest", 8));
        EXPECT_TRUE(WriteFileBytes(outside / "cd01", "outside", 7));
        fs::create_symlink("ab01", backup / "ab" / "ab02");               // stays inside
        fs::create_symlink(outside / "cd01", backup / "ab" / "ab03");     // leads out
        fs::create_directory_symlink(outside, backup / "cd");             // a folder that leads out
        fs::create_directory_symlink("ab", backup / "ef");                // a folder that stays inside
        EXPECT_EQ(::mkfifo((backup / "ab" / "pipe").c_str(), 0600), 0);
    }
};

const BackupFolderHandle::Walk kWalks[] = {BackupFolderHandle::Walk::kKernel, BackupFolderHandle::Walk::kPartByPart};

const char* Named(BackupFolderHandle::Walk walk) {
    return walk == BackupFolderHandle::Walk::kKernel ? "openat2" : "part by part";
}

}  // namespace

// A location is opened beneath the folder as written, through no link, whether the kernel walks
// it or the walk goes part by part: a link (last part or on the way, leading out or staying
// inside) fails it with ELOOP, a ".." part or an absolute location with EXDEV, and nothing
// outside is opened. A look at a location tells a link as a link.
TEST(BackupFolderHandle, OpensBeneathTheFolderThroughNoLink) {
    struct Case {
        const char* location;
        int openError;      // 0: opens
        int lookError;      // 0: Look answers, with the kind below
        mode_t lookedKind;
    };
    const Case cases[] = {
        {"ab/ab01", 0, 0, S_IFREG},
        {"Manifest.db", 0, 0, S_IFREG},
        {"ab/./ab01", 0, 0, S_IFREG},
        {"ab//ab01", 0, 0, S_IFREG},
        {"ab/ab02", ELOOP, 0, S_IFLNK},
        {"ab/ab03", ELOOP, 0, S_IFLNK},
        {"cd/cd01", ELOOP, ELOOP, 0},
        {"ef/ab01", ELOOP, ELOOP, 0},
        {"ab/../ab/ab01", EXDEV, EXDEV, 0},
        {"../backup/ab/ab01", EXDEV, EXDEV, 0},
        {"/ab/ab01", EXDEV, EXDEV, 0},
        {"ab/missing", ENOENT, ENOENT, 0},
        {"ab/ab01/x", ENOTDIR, ENOTDIR, 0},
    };
    for (const auto walk : kWalks) {
        LinkedBackup b;
        OpenWatch watch(b.outside);
        ASSERT_TRUE(watch.Watching());
        const BackupFolderHandle handle(b.backup, walk);
        ASSERT_TRUE(handle.IsOpen());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Named(walk)) + ": " + c.location);
            errno = 0;
            const UniqueFd fd = handle.Open(c.location, O_RDONLY | O_NONBLOCK);
            EXPECT_EQ(fd.Valid() ? 0 : errno, c.openError) << std::strerror(errno);
            errno = 0;
            const auto looked = handle.Look(c.location);
            EXPECT_EQ(looked ? 0 : errno, c.lookError) << std::strerror(errno);
            if (looked) {
                EXPECT_EQ(looked->st_mode & S_IFMT, c.lookedKind);
            }
        }
        // A pipe opens without blocking (a reader then refuses it); the folder itself opens as ".".
        EXPECT_TRUE(handle.Open("ab/pipe", O_RDONLY | O_NONBLOCK).Valid());
        EXPECT_TRUE(handle.Open("", O_RDONLY | O_DIRECTORY).Valid());
        EXPECT_FALSE(watch.FolderReached()) << Named(walk);
        EXPECT_TRUE(watch.Opened().empty()) << Named(walk);
    }
}

// A listing reads the folder's entries with their kinds, links as links; a folder that is a link
// is not listed (ELOOP), and the folder it leads to is neither opened nor read.
TEST(BackupFolderHandle, ListsNoFolderThatIsALink) {
    for (const auto walk : kWalks) {
        SCOPED_TRACE(Named(walk));
        LinkedBackup b;
        OpenWatch watch(b.outside);
        ASSERT_TRUE(watch.Watching());
        const BackupFolderHandle handle(b.backup, walk);
        std::map<std::string, FolderEntryKind> root;
        const auto listed = handle.List("", [&](std::string_view name, FolderEntryKind kind) {
            root.emplace(name, kind);
            return true;
        });
        ASSERT_TRUE(listed);
        EXPECT_TRUE(S_ISDIR(listed->st_mode));
        const std::map<std::string, FolderEntryKind> expected = {{"Manifest.db", FolderEntryKind::kFile},
                                                                 {"ab", FolderEntryKind::kFolder},
                                                                 {"cd", FolderEntryKind::kLink},
                                                                 {"ef", FolderEntryKind::kLink}};
        // A file system that keeps no kinds in its listing says kUnknown for each.
        for (const auto& [name, kind] : root)
            EXPECT_TRUE(kind == expected.at(name) || kind == FolderEntryKind::kUnknown) << name;
        EXPECT_EQ(root.size(), expected.size());
        for (const char* link : {"cd", "ef"}) {
            int entries = 0;
            errno = 0;
            EXPECT_FALSE(handle.List(link, [&](std::string_view, FolderEntryKind) { return ++entries > 0; })) << link;
            EXPECT_EQ(errno, ELOOP) << link;
            EXPECT_EQ(entries, 0) << link;
        }
        int inAb = 0;
        EXPECT_TRUE(handle.List("ab", [&](std::string_view, FolderEntryKind) { return ++inAb < 2; }));
        EXPECT_EQ(inAb, 2) << "a listing ends when it is told to";
        EXPECT_FALSE(watch.FolderReached());
        EXPECT_TRUE(watch.Opened().empty());
    }
}

// The backup folder itself may be reached through a link (the user's own choice); a handle holds
// the folder it opened, and tells when the path names another folder since.
TEST(BackupFolderHandle, HoldsTheFolderItOpened) {
    LinkedBackup b;
    const fs::path chosen = b.dir / "chosen";
    fs::create_directory_symlink(b.backup, chosen);
    const BackupFolderHandle handle(chosen);
    EXPECT_TRUE(handle.Open("ab/ab01", O_RDONLY).Valid());
    EXPECT_TRUE(handle.HeldAt(chosen));
    EXPECT_TRUE(handle.HeldAt(b.backup));
    fs::remove(chosen);
    fs::create_directory_symlink(b.outside, chosen);
    EXPECT_FALSE(handle.HeldAt(chosen));
    EXPECT_TRUE(handle.Open("ab/ab01", O_RDONLY).Valid()) << "the folder opened is still read";
    const BackupFolderHandle missing(b.dir / "none");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.HeldAt(b.dir / "none"));
    errno = 0;
    EXPECT_FALSE(missing.Open("ab/ab01", O_RDONLY).Valid());
    EXPECT_EQ(errno, ENOENT);
}

// A path's location below a folder, as written: no link looked at, "." and ".." taken as
// written, and nothing for a path that is not below the folder.
TEST(BackupFolderHandle, LocationBelowTakesThePathAsWritten) {
    struct Case {
        const char* file;
        const char* folder;
        std::optional<std::string> location;
    };
    const Case cases[] = {
        {"/a/b/c", "/a/b", "c"},
        {"/a/b/cd/ef", "/a/b/", "cd/ef"},
        {"/a/b/./c/../d", "/a/b", "d"},
        {"a/b/c", "a/b", "c"},
        {"/a/b/c/", "/a/b", "c"},
        {"/a/bc", "/a/b", std::nullopt},
        {"/a/b", "/a/b", ""},
        {"/a/b/", "/a/b", ""},
        {"/a/b/../x", "/a/b", std::nullopt},
        {"/a/x", "", std::nullopt},
        {"", "/a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LocationBelow(c.file, c.folder), c.location) << c.file << " in " << c.folder;
}
