// BackupFileResolver: turns a backup location ("<ID>" or "<ab>/<ID>") into the real path of
// the file in one backup folder, matching each name without regard to case (backups name
// their files in lower case, the file IDs are upper case). It holds the folder open and reads
// every listing and folder time beneath it (BackupFolderHandle, rule A4 of BackupFileAccess): a
// folder of the backup that is a link is never listed. Directory listings are read once and
// cached; a name that is missing is looked up again only after its folder changed.
// Thread-safe: any number of threads may resolve at once. ForFolder shares one per folder.
#pragma once

#include "BackupFolderHandle.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class BackupFileResolver {
public:
    explicit BackupFileResolver(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return m_folder; }

    // Real path of an existing file at the location, nullopt when there is none. A location
    // that is absolute or holds an empty, "." or ".." part never resolves (it would leave the folder),
    // nor does a file the rules of BackupFileAccess refuse (a link, a pipe), nor one in a folder
    // that is a link.
    std::optional<std::string> Resolve(std::string_view location) const;

    // The resolver of a folder, shared by every consumer while any of them holds it and the
    // folder's path still names the folder it holds (a folder replaced since gets a new one).
    static std::shared_ptr<BackupFileResolver> ForFolder(const std::filesystem::path& folder);

private:
    struct Listing {
        int64_t changed = 0;  // the folder's time of last change as listed (ChangedAt); 0: not listed
        std::unordered_multimap<std::string, std::string> byLowerName;  // lower-case name -> real name
    };

    std::shared_ptr<const Listing> CachedListing(const std::string& relativeDir) const;
    std::shared_ptr<const Listing> ReadListing(const std::string& relativeDir) const;
    static std::optional<std::string> Match(const Listing& listing, std::string_view name);

    std::filesystem::path m_folder;
    BackupFolderHandle m_handle;
    mutable std::shared_mutex m_mutex;
    mutable std::unordered_map<std::string, std::shared_ptr<const Listing>> m_listings;  // by folder below m_folder
};
