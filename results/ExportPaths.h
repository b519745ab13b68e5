// ExportPaths: the one sanitiser for every file or folder name that a save makes from backup
// data (conversation names, nicknames, media names, extensions), and the rule that a save never
// writes over what is there: an existing name gets " (2)", " (3)", ... before its extension.
// A sanitised name is one path component: no "/" or "\", no control characters, no leading
// dots, not a reserved device name, at most 255 bytes of UTF-8, never empty. The entries are
// made by SaveFolder. Stateless; any thread.
#pragma once

#include <QString>

namespace ExportPaths {
inline constexpr int kMaxNameBytes = 255;

// The name made safe as one component of a path; `fallback` (itself sanitised) when nothing
// usable is left.
QString SafeFileName(const QString& name, const QString& fallback = QStringLiteral("_"));
// "name (n).ext" for n >= 2 (n = 1 answers the name); the extension is what follows the last
// dot that is not the first character. The result stays within kMaxNameBytes.
QString NumberedName(const QString& safeName, int n);
}  // namespace ExportPaths
