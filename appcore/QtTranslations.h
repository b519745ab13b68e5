// QtTranslations: Qt's own texts (the standard dialogs' labels, buttons, menus and tool tips) in
// the language the interface shows. Loads the system's Qt catalogue for a language folder
// ("qt_<name>.qm" from Qt's translations folder, which pulls in qtbase) and installs it in place
// of the one before; a folder without a catalogue leaves Qt's English. The application keeps its
// left-to-right direction (windows mirror themselves). The translator belongs to the application
// object. Main thread only.
#pragma once

#include <QString>

namespace QtTranslations {
// The catalogue name of a language folder: "de" -> "de", "zh-Hans" -> "zh_CN", "pt-PT" -> "pt_PT".
QString CatalogueName(const QString& folder);
// Installs the catalogue of the folder (removing the one installed before); false when there is
// no application object or no catalogue for it, so Qt speaks English.
bool Use(const QString& folder);
}  // namespace QtTranslations
