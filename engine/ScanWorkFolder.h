// ScanWorkFolder: the private folder in which one scan's parsers leave their by-products
// (database copies with their logs, contact pictures). Made on first use below a cache folder
// as a fresh "recory-scan-XXXXXX" folder of mode 0700, never inside the backup folder; removed with
// everything in it when the owner goes, unless kept. While it lives the folder is held (an
// exclusive lock on it), so that a folder nobody holds is one that an ended program left
// behind (killed, crashed): those are removed when a new one is made beside them, and by
// RemoveEnded at start. Owned by the scan engine; Path and MadePath may be called from any
// thread.
#pragma once

#include <filesystem>
#include <mutex>

class ScanWorkFolder {
public:
    // parent: the cache folder (made when missing); the system's temporary folder when it is
    // empty or lies inside `forbidden` (the backup folder, which is never written).
    ScanWorkFolder(std::filesystem::path parent, std::filesystem::path forbidden);
    ~ScanWorkFolder();
    ScanWorkFolder(const ScanWorkFolder&) = delete;
    ScanWorkFolder& operator=(const ScanWorkFolder&) = delete;

    // The folder, made on the first call; empty when it cannot be made.
    const std::filesystem::path& Path();
    // The folder when it has been made; empty otherwise (it is not made by this).
    std::filesystem::path MadePath() const;
    // Kept after the owner goes, until a later program removes it as left behind.
    void SetKeep(bool keep) { m_keep = keep; }

    // Removes the work folders below `parent` that no program holds: the user's own folders
    // named as work folders are, nothing else (no file, no link, no other name). Any thread.
    static void RemoveEnded(const std::filesystem::path& parent);

private:
    std::filesystem::path m_parent;
    mutable std::mutex m_mutex;  // guards the making of the folder: m_path, m_hold, m_tried
    std::filesystem::path m_path;
    int m_hold = -1;  // the descriptor that holds the folder's lock
    bool m_tried = false;
    bool m_keep = false;
};
