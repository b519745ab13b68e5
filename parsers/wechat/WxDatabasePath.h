// WxDatabasePath: the path a WeChat reader opens for a database of an account, given by its
// backup location: the backed-up file, or, when the backup also holds the database's "-wal"
// log, the engine's private copy of both, so that no committed row is missed. Scan worker only.
#pragma once

#include <string>

class CScanManager;

// Empty when the location names no file of the backup.
std::string WxDatabasePath(CScanManager& engine, const std::string& location);
