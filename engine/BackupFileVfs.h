// BackupFileVfs: a read-only SQLite VFS for the databases of a backup. SQLite's main database
// file is opened by OpenBackupFile (the checks of BackupFileAccess run on the opened
// descriptor), so SQLite reads exactly the file that was checked, not whatever a link put at the
// path after the check. The backup folder comes with the database's URI as the parameter
// "folder"; the file is read as immutable. Every other file SQLite opens (temporary files) and
// every other service go to the default VFS. Registered once, on first use; any thread.
#pragma once

// The name to give as the URI parameter "vfs"; null when SQLite could not register it.
const char* BackupFileVfsName();
