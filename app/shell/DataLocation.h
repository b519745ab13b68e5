// DataLocation: which folder the program uses as its data location (where the system's folder
// of backups, <data>/MobileSync/Backup, and the log folder lie). The command line's --data-dir
// DIR (or --data-dir=DIR) wins over the environment variable RECORY_DATA_DIR; without either
// the system's own data location stays. Call before anything asks for the data location; main
// thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace DataLocation {

inline constexpr const char* kEnvironmentVariable = "RECORY_DATA_DIR";
inline constexpr const char* kOption = "data-dir";

// The folder asked for by the arguments (argv[0] first) or else the environment's value; nothing
// when neither names one.
std::optional<QString> Requested(const QStringList& arguments, const QString& environment);
// Makes an existing folder the data location of this process. Returns an error text, empty on
// success.
QString Use(const QString& folder);

}  // namespace DataLocation
