// BackupFileAccess: the rules for reading a file of a backup, in one place for every reader of
// the engine, the interface and the tools:
//   A1. A file of the backup is opened beneath a descriptor held on the backup's folder
//       (BackupFolderHandle), its location taken as written below the folder, through no link:
//       a backup made by a phone holds no links, and a link in it is not followed wherever it
//       points ("is reached through a link"), nor is a path not written inside the folder read
//       ("leads out of the backup folder"). The open walks the location itself, so a file or a
//       folder swapped for a link between a look at it and the open is not read either. The
//       backup folder itself, as the user chose it, may be reached through links.
//   A2. Only a regular file is read, opened without blocking (RawFile): a named pipe would hold
//       the open for ever, a device never end.
//   A3. A whole-file read takes at most the caller's limit of bytes; a failed allocation ends
//       that read, not the program.
//   A4. Every other way into the backup folder goes beneath the same descriptor by the same
//       walk: listing a folder, a folder's time of last change, whether a file is there and what
//       it is (BackupFileResolver, BackupLayout). A folder of the backup that is a link is
//       neither listed nor opened, and no file is looked at through it.
// Free functions; any thread.
#pragma once

#include "BackupFilePath.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BackupFolderHandle;
class RawFile;

// Why a file of the backup folder is not to be read, as far as a look at it tells (rules A1 and
// A4, and A2 for what lies there now); nullopt when it may be read. A missing file is kMissing,
// which callers pass over without a word.
inline constexpr std::string_view kMissing = "does not exist";
std::optional<std::string_view> BackupFileRefusal(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder);
// The same for a location below the folder a handle holds.
std::optional<std::string_view> BackupFileRefusal(const BackupFolderHandle& folder, std::string_view location);
// BackupFileRefusal as a yes or no; a refusal other than kMissing is written to the engine log
// ("<file name> is not read: it leads out of the backup folder").
bool MayReadBackupFile(const std::filesystem::path& file, const std::filesystem::path& folder);
bool MayReadBackupFile(const BackupFolderHandle& folder, std::string_view location);

// Whether the path is written inside the folder, looking at no link: so is every path the engine
// makes from the backup folder and a backup location, and no private file of a scan.
bool WrittenInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// Opens a file of the backup folder into `file` by rules A1 and A2; with an empty folder, a
// file of our own, by rule A2 only. Why it was not opened (the file then closed): "cannot be
// opened", "is not a regular file", "is reached through a link", "leads out of the backup
// folder"; nullopt when it is open.
std::optional<std::string_view> OpenBackupFile(RawFile& file, const std::string& path,
                                               const std::filesystem::path& folder);
// The same for a file handed over with its backup folder: every open of a backup's file after
// the scan goes through here (an empty path: "cannot be opened").
std::optional<std::string_view> OpenBackupFile(RawFile& file, const BackupFilePath& backupFile);

// Rules A2 and A3 (and A1 when the backup folder the file lies in is given): the bytes of the
// file; nullopt when it cannot be read whole, with the reason in *problem when given ("is not a
// regular file", "is larger than N bytes", ...).
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t maxBytes,
                                                    std::string* problem = nullptr,
                                                    const std::filesystem::path& folder = {});
