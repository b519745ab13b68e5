// BackupFileAccess: the rules for reading a file of a backup, in one place for every reader of
// the engine, the interface and the tools:
//   A1. The file's real path (every link followed) lies inside the backup's real folder. A
//       backup made by a phone holds no links; a file that leads out of the folder is not read.
//       The rule is applied again to the opened descriptor (OpenBackupFile), so a file swapped
//       for a link between a look at its path and the open is not read either.
//   A2. Only a regular file is read, opened without blocking (RawFile): a named pipe would hold
//       the open for ever, a device never end.
//   A3. A whole-file read takes at most the caller's limit of bytes; a failed allocation ends
//       that read, not the program.
// Free functions; any thread.
#pragma once

#include "BackupFilePath.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RawFile;

// Rule A1; false too when either path cannot be resolved.
bool RealPathInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// Why a file of the backup folder is not to be read, as far as a look at its path tells (rule A1,
// and A2 for what lies there now); nullopt when it may be read. A missing file (or a link to
// nothing) is kMissing, which callers pass over without a word.
inline constexpr std::string_view kMissing = "does not exist";
std::optional<std::string_view> BackupFileRefusal(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder);
// BackupFileRefusal as a yes or no; a refusal other than kMissing is written to the engine log
// ("<file name> is not read: it leads out of the backup folder").
bool MayReadBackupFile(const std::filesystem::path& file, const std::filesystem::path& folder);

// Whether the path is written inside the folder, looking at no link: so is every path the engine
// makes from the backup folder and a backup location, and no private file of a scan.
bool WrittenInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// Opens a file of the backup folder into `file` by rules A2 and then A1 on the opened
// descriptor; with an empty folder, a file of our own, by rule A2 only. Why it was not opened
// (the file then closed): "cannot be opened", "is not a regular file", "leads out of the backup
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
