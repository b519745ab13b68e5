/*
 * Finds the real path of a backup file whose location may be spelled in another case than on disk.
 * Resolve goes through the location part by part, matches each part against a listing keyed by
 * lower-case names, and appends the spelling found. Listings are cached per folder in m_listings;
 * m_mutex is held shared to look one up and exclusively to store one. ForFolder lets callers share
 * a living resolver, and with it the cache.
 */
#include "BackupFileResolver.h"

#include "BackupFileAccess.h"
#include "EngineLog.h"

#include <cerrno>
#include <mutex>
#include <vector>

namespace {

// Changes only the bytes A to Z, whatever the locale; other bytes, UTF-8 included, must match
// exactly.
std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The parts of a relative location, or nullopt when one would leave the folder.
std::optional<std::vector<std::string_view>> SplitLocation(std::string_view location) {
    if (location.empty() || location.front() == '/') return std::nullopt;
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The "<=" gives a trailing slash one more round, in which the empty part refuses the
    // location: "ab/" has size 3 and start reaches 3.
    while (start <= location.size()) {
        const size_t slash = location.find('/', start);
        const size_t end = slash == std::string_view::npos ? location.size() : slash;
        const std::string_view part = location.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

// The handle is built from the member, because the parameter has already been moved from.
BackupFileResolver::BackupFileResolver(std::filesystem::path folder)
    : m_folder(std::move(folder)), m_handle(m_folder) {}

std::shared_ptr<const BackupFileResolver::Listing> BackupFileResolver::ReadListing(
    const std::string& relativeDir) const {
    auto listing = std::make_shared<Listing>();
    const auto folder = m_handle.List(relativeDir, [&](std::string_view name, FolderEntryKind) {
        listing->byLowerName.emplace(AsciiLower(name), std::string(name));
        return true;
    });
    // A failed listing is still returned, with changed left as it was constructed; Resolve
    // compares that value with the folder's present time.
    if (folder)
        listing->changed = ChangedAt(*folder);
    else if (errno == ELOOP)  // rule A4: a folder of the backup that is a link
        EngineLog(relativeDir + " is not listed: it is reached through a link");
    return listing;
}

std::shared_ptr<const BackupFileResolver::Listing> BackupFileResolver::CachedListing(
    const std::string& relativeDir) const {
    {
        std::shared_lock lock(m_mutex);
        if (auto it = m_listings.find(relativeDir); it != m_listings.end()) return it->second;
    }
    // The folder is read with no lock held, so a slow disk does not stop other lookups. If two
    // threads read the same folder, emplace keeps the first listing stored and both return that
    // one.
    auto listing = ReadListing(relativeDir);
    std::unique_lock lock(m_mutex);
    auto [it, inserted] = m_listings.emplace(relativeDir, listing);
    return it->second;
}

std::optional<std::string> BackupFileResolver::Match(const Listing& listing, std::string_view name) {
    auto [first, last] = listing.byLowerName.equal_range(AsciiLower(name));
    if (first == last) return std::nullopt;
    for (auto it = first; it != last; ++it)  // an exact spelling wins over another case
        if (it->second == name) return it->second;
    return first->second;
}

std::optional<std::string> BackupFileResolver::Resolve(std::string_view location) const {
    const auto parts = SplitLocation(location);
    if (!parts) return std::nullopt;
    // Starts empty, meaning the backup folder itself, and grows by real spellings. For "3D/3D0D"
    // on a disk with lower-case names it becomes "3d", then "3d/3d0d".
    std::string relativeDir;
    for (std::string_view part : *parts) {
        auto listing = CachedListing(relativeDir);
        auto real = Match(*listing, part);
        if (!real) {
            // The folder may have gained files since it was listed (a new backup into it).
            const auto now = m_handle.Look(relativeDir);
            // An unchanged time means a new listing would bring nothing, so a missing file costs
            // one look instead of a full read of the folder.
            if (!now || !S_ISDIR(now->st_mode) || ChangedAt(*now) == listing->changed) return std::nullopt;
            listing = ReadListing(relativeDir);
            {
                std::unique_lock lock(m_mutex);
                // Assignment, unlike emplace, replaces the outdated listing; a thread still using
                // the old one keeps it alive through its shared_ptr.
                m_listings[relativeDir] = listing;
            }
            real = Match(*listing, part);
            if (!real) return std::nullopt;
        }
        if (!relativeDir.empty()) relativeDir.push_back('/');
        relativeDir.append(*real);
    }
    // The matching compared names only, so the kind of file is checked here; a location that ends
    // at a folder is refused.
    if (!MayReadBackupFile(m_handle, relativeDir)) return std::nullopt;
    return (m_folder / relativeDir).string();
}

std::shared_ptr<BackupFileResolver> BackupFileResolver::ForFolder(const std::filesystem::path& folder) {
    static std::mutex mutex;
    // Weak pointers let a resolver, and the folder handle in it, go when its last user does.
    static std::unordered_map<std::string, std::weak_ptr<BackupFileResolver>> shared;
    // Normalizing works on the text alone, so one folder reached by two different links gets two
    // keys.
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();  // "a/b/" -> "a/b"
    const std::string key = normal.string();
    std::lock_guard lock(mutex);
    std::erase_if(shared, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = shared.find(key); it != shared.end())
        if (auto resolver = it->second.lock(); resolver && resolver->m_handle.HeldAt(folder)) return resolver;
    auto resolver = std::make_shared<BackupFileResolver>(folder);
    shared[key] = resolver;
    return resolver;
}
