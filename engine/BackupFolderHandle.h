// BackupFolderHandle: a backup folder held open (an O_PATH descriptor), and every way into it:
// opening a file, listing a folder, looking at what a location names. A location ("ab/<id>",
// "Manifest.db") is resolved beneath the descriptor part by part as written, through no link and
// no "..": by openat2 (RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), or where the kernel lacks it one
// part at a time with O_NOFOLLOW; a link anywhere on the way fails it with ELOOP, and nothing it
// leads to is opened, listed or looked at. The folder itself is opened once, when the handle is
// made, links on its own path followed (the user chose it so). Immutable once made; any thread.
#pragma once

#include "UniqueFd.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What an entry of a listed folder is, as the listing tells it (kUnknown where the file system
// does not: Look then tells, without following a link).
enum class FolderEntryKind { kFile, kFolder, kLink, kOther, kUnknown };

// The location of a path written inside the folder ("ab/abcdef"; "" for the folder itself), both
// taken as written and made normal ("a/./b", "a/x/../b"); nullopt when the path is not written
// inside the folder.
std::optional<std::string> LocationBelow(const std::filesystem::path& file, const std::filesystem::path& folder);

// A file's or folder's time of last change, in nanoseconds, for telling whether it changed.
int64_t ChangedAt(const struct stat& st);

class BackupFolderHandle {
public:
    // How a location is walked: by the kernel's openat2, falling back to one part at a time when
    // the kernel lacks it; or one part at a time always (the fallback, chosen by its tests).
    enum class Walk { kKernel, kPartByPart };

    explicit BackupFolderHandle(std::filesystem::path folder, Walk walk = Walk::kKernel);

    const std::filesystem::path& Folder() const { return m_folder; }
    bool IsOpen() const { return m_fd.Valid(); }
    // Whether the path names the folder this handle holds (false when the handle holds none): a
    // folder replaced or moved away since is another.
    bool HeldAt(const std::filesystem::path& folder) const;

    // Opens the location ("" or "." for the folder itself) with the open flags given; invalid,
    // with errno set, when it cannot: ELOOP when a link lies on the way (also as its last part,
    // unless O_PATH | O_NOFOLLOW asks for the link itself), EXDEV for an absolute location or a
    // ".." part, ENOENT when the handle holds no folder.
    UniqueFd Open(std::string_view location, int flags) const;
    // What the location names, its last part not followed (a link is a link); nullopt with errno
    // set when it cannot be reached.
    std::optional<struct stat> Look(std::string_view location) const;
    // Lists the folder at the location: `each` is called with every entry's name and kind (but
    // "." and "..") until it returns false. What the listed folder is (its time of last change,
    // taken before its entries), or nullopt with errno set when it cannot be opened as a folder.
    using EntryFn = std::function<bool(std::string_view name, FolderEntryKind kind)>;
    std::optional<struct stat> List(std::string_view location, const EntryFn& each) const;

private:
    std::filesystem::path m_folder;
    UniqueFd m_fd;
    Walk m_walk;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
