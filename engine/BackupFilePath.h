// BackupFilePath: a file of a backup as the readers after the scan are handed it (previews,
// thumbnails, saving and exports, the voice decoder): where it lies, and the backup folder it is
// opened beneath (BackupFileAccess, rule A1). An empty folder names a file of
// our own (a scan's work folder, a test's data), read by rule A2 only; an empty path, no file.
// A value; any thread.
#pragma once

#include <filesystem>

struct BackupFilePath {
    std::filesystem::path path;
    std::filesystem::path folder;

    // A file of our own at `path` (no backup folder).
    static BackupFilePath OwnFile(std::filesystem::path path) { return {std::move(path), {}}; }

    bool empty() const { return path.empty(); }
    bool operator==(const BackupFilePath&) const = default;
};
