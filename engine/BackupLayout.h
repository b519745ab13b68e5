// BackupLayout: how a backup folder stores its files, told from the folder itself: flat (each
// file named by its file ID, as up to iOS 9) or below two-character folders (iOS 10 and later).
// The version text of the backup only decides when the folder shows neither; a backup without a
// readable version is read in the layout its files show. Reads the folder listing beneath the
// folder held open (BackupFolderHandle); any thread.
#pragma once

#include "IFileParser.h"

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

// The iOS major version whose layout a backup without a readable version shows, from what it
// holds (the parsers choose their databases and tables by that number):
//   V1. a Manifest.db manifest: 10 (the first version whose backups have one);
//   V2. a Manifest.mbdb that lists the notes store or the call database of iOS 9
//       (NoteStore.sqlite, CallHistory.storedata): 9;
//   V3. a message database with a "handle" table, or a calendar database with a
//       "CalendarItem" table: 5;
//   V4. otherwise 4, the oldest layout.
// The choice and its reason are logged; the folder's layout still decides where the files lie
// (MajorForLayout). Reads the manifest reader and, for V3, the schema of two databases of the
// backup in `folder`; the scan worker.
int InferIosMajor(const IFileParser& manifest, bool manifestDb, const std::filesystem::path& folder);
