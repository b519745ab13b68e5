// ExportPaths: the one sanitiser for every file or folder name that a save makes from backup
// data (conversation names, nicknames, media names, extensions), and the rule that a save never
// writes over what is there: an existing name gets " (2)", " (3)", ... before its extension.
// A sanitised name is one path component: no "/" or "\", no control characters, no leading
// dots, not a reserved device name, at most 255 bytes of UTF-8, never empty. Creation is
// exclusive (no file or link in the way is followed). Stateless; any thread.
#pragma once

#include <QFile>
#include <QString>

#include "NameNumbering.h"

namespace ExportPaths {
inline constexpr int kMaxNameBytes = 255;

// The name made safe as one component of a path; `fallback` (itself sanitised) when nothing
// usable is left.
QString SafeFileName(const QString& name, const QString& fallback = QStringLiteral("_"));
// "name (n).ext" for n >= 2 (n = 1 answers the name); the extension is what follows the last
// dot that is not the first character. The result stays within kMaxNameBytes.
QString NumberedName(const QString& safeName, int n);
// Creates a new file in `folder` under the sanitised name, or the first numbered name that does
// not exist yet, and opens it for writing in `file`. Returns the full path, empty on failure.
// A save passes its `numbering`, so that each repeated name costs a constant number of tries.
QString CreateNewFile(const QString& folder, const QString& name, QFile& file,
                      NameNumbering* numbering = nullptr);
// Creates a new folder the same way; returns its full path, empty on failure.
QString CreateNewFolder(const QString& folder, const QString& name, NameNumbering* numbering = nullptr);
}  // namespace ExportPaths
