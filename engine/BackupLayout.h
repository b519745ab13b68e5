// BackupLayout: how a backup folder stores its files, told from the folder itself: flat (each
// file named by its file ID, as up to iOS 9) or below two-character folders (iOS 10 and later).
// The version text of the backup only decides when the folder shows neither. Reads the folder
// listing; any thread.
#pragma once

#include <filesystem>
#include <string_view>

enum class BackupLayout { Unknown, Flat, TwoCharFolders };

// Looks at the folder's entries (at most a few thousand): a folder named by two hexadecimal
// digits means TwoCharFolders, a file named by 40 means Flat; Unknown when there is neither
// or the folder cannot be read.
BackupLayout DetectBackupLayout(const std::filesystem::path& folder);

// The iOS major version that gives backup locations of the layout: the version itself when it
// agrees with the layout (or the layout is unknown), else 9 for a flat and 10 for a two-character one.
int MajorForLayout(BackupLayout layout, int versionMajor);

// The leading integer of a version text ("12.4" -> 12); 0 when it has none.
int VersionMajor(std::string_view version);
