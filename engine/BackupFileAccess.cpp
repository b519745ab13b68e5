/*
 * Looks at, opens and reads files of a backup, and says in a few words why a file is turned down.
 * A path is first reduced to its location below the backup folder, and a BackupFolderHandle then
 * looks at or opens that location. Failures of the walk come back through errno, which RefusedWay
 * translates. The functions that open do not look first: they judge by the open itself, so their
 * answer holds for the very file they opened.
 */
#include "BackupFileAccess.h"

#include "BackupFolderHandle.h"
#include "EngineLog.h"
#include "RawFile.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr std::string_view kThroughLink = "is reached through a link";
constexpr std::string_view kOutside = "leads out of the backup folder";

// Why a walk beneath the backup folder failed when the walk refused the way itself (rule A1):
// a link on it, or a ".." part; nullopt for any other failure.
std::optional<std::string_view> RefusedWay(int error) {
    if (error == ELOOP) return kThroughLink;
    if (error == EXDEV) return kOutside;
    // Callers word the remaining failures themselves: kMissing after a look, "cannot be opened"
    // after an open.
    return std::nullopt;
}

bool Allowed(std::optional<std::string_view> refusal, std::string_view name) {
    if (refusal && *refusal != kMissing) EngineLog(std::string(name) + " is not read: it " + std::string(*refusal));
    return !refusal;
}

}  // namespace

bool WrittenInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto location = LocationBelow(file, folder);
    // An empty location names nothing below the folder, so it does not count as inside.
    return location && !location->empty();
}

std::optional<std::string_view> BackupFileRefusal(const BackupFolderHandle& folder, std::string_view location) {
    const auto looked = folder.Look(location);
    // errno must be read straight after Look, before another call can overwrite it. A failure that
    // is neither a link nor a way out counts as missing, and so stays out of the log.
    if (!looked) return RefusedWay(errno).value_or(kMissing);
    // This test comes before the one for a regular file: a link is not a regular file either and
    // would get the wrong reason.
    if (S_ISLNK(looked->st_mode)) return kThroughLink;
    if (!S_ISREG(looked->st_mode)) return "is not a regular file";
    return std::nullopt;
}

std::optional<std::string_view> BackupFileRefusal(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder) {
    const auto location = LocationBelow(file, folder);
    if (!location) return kOutside;
    const BackupFolderHandle handle(folder);
    return BackupFileRefusal(handle, *location);
}

bool MayReadBackupFile(const std::filesystem::path& file, const std::filesystem::path& folder) {
    return Allowed(BackupFileRefusal(file, folder), file.filename().string());
}

bool MayReadBackupFile(const BackupFolderHandle& folder, std::string_view location) {
    // Only the last part goes to the log: "3d/3d0d" is named as "3d0d", and a location without a
    // slash is named whole.
    const size_t slash = location.rfind('/');
    return Allowed(BackupFileRefusal(folder, location),
                   slash == std::string_view::npos ? location : location.substr(slash + 1));
}

std::optional<std::string_view> OpenBackupFile(RawFile& file, const std::string& path,
                                               const std::filesystem::path& folder) {
    if (folder.empty()) {
        if (!file.Open(path)) return file.NotRegular() ? "is not a regular file" : "cannot be opened";
        return std::nullopt;
    }
    // Closed before the first return, so that a refusal never leaves the caller reading the file
    // it had open earlier.
    file.Close();
    const auto location = LocationBelow(path, folder);
    if (!location) return kOutside;
    const BackupFolderHandle handle(folder);
    // The kind of file is known only after the open, so the flags must suit a device too: O_NOCTTY
    // keeps a terminal from becoming the process's controlling terminal.
    UniqueFd opened = handle.Open(*location, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (!opened.Valid()) return RefusedWay(errno).value_or("cannot be opened");
    // Release gives up the descriptor, so UniqueFd no longer closes it once Adopt has it.
    if (!file.Adopt(opened.Release())) return "is not a regular file";
    return std::nullopt;
}

std::optional<std::string_view> OpenBackupFile(RawFile& file, const BackupFilePath& backupFile) {
    if (backupFile.empty()) {
        file.Close();
        return "cannot be opened";
    }
    return OpenBackupFile(file, backupFile.path.string(), backupFile.folder);
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t maxBytes,
                                                    std::string* problem,
                                                    const std::filesystem::path& folder) {
    auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    RawFile file;
    if (const auto refusal = OpenBackupFile(file, path, folder)) return fail(std::string(*refusal));
    const uint64_t size = file.Size();
    // The limit is checked against the size of the opened file before memory is taken; a file of
    // exactly maxBytes passes.
    if (size > maxBytes) return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return fail("does not fit in memory (" + std::to_string(size) + " bytes)");
    }
    if (!file.ReadAt(0, bytes)) return fail("could not be read");
    return bytes;
}
