// FolderChooser: the program's folder chooser: Qt's own file dialog (the same on every desktop, so
// it speaks the interface's language: Qt's texts through the installed Qt catalogue, the buttons
// from our language tables) choosing one folder, mirrored for right-to-left languages. The panel
// belongs to `window` and deletes itself when closed. Main thread only.
#pragma once

#include <QFileDialog>

namespace FolderChooser {
// A folder panel over `window`; `acceptTitle` names its confirming button (empty: Qt's own).
QFileDialog* Make(QWidget* window, const QString& acceptTitle = {});
}  // namespace FolderChooser
