// BackupFileVfs: a read-only SQLite VFS for the databases of a backup. SQLite's main database
// file is opened by OpenBackupFile (beneath the backup folder, through no link: the rules of
// BackupFileAccess), so SQLite reads exactly the file that was checked, not whatever a link put
// at the path. The backup folder comes with the database's URI as the parameter "folder"; the
// file is read as immutable. Every other file SQLite opens (temporary files) and every other
// service go to the default VFS. Registered once, on first use; any thread.
#pragma once

#include <sqlite3.h>

class RawFile;

// The name to give as the URI parameter "vfs"; null when SQLite could not register it.
const char* BackupFileVfsName();

// The open file of a database this VFS opened (what a look at the database's bytes reads, rather
// than its path again); null for a file another VFS opened.
const RawFile* OpenedBackupFile(sqlite3_file* file);
