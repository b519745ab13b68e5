// WalDatabaseCopy: places a backed-up database together with its write-ahead log (and the log's
// index, when there is one) into a folder under the names SQLite expects ("<name>",
// "<name>-wal", "<name>-shm"), so that opening the copy applies the log's committed rows. The
// backup itself is only read. A free function; any thread, one folder per caller.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct WalDatabaseFiles {
    std::filesystem::path database;
    std::filesystem::path wal;
    std::filesystem::path shm;  // empty: none
};

// The path of the copied database, or nullopt (and nothing left behind) when a copy failed.
std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name);
