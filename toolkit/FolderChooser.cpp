#include "FolderChooser.h"

#include "NSLanguage.h"

namespace FolderChooser {

QFileDialog* Make(QWidget* window, const QString& acceptTitle) {
    auto* panel = new QFileDialog(window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // A desktop's own dialog would speak the desktop's language, not the one chosen here.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::Directory);
    panel->setLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
    if (!acceptTitle.isEmpty()) panel->setLabelText(QFileDialog::Accept, acceptTitle);
    panel->setLabelText(QFileDialog::Reject, Localized(QStringLiteral("cancel")));
    return panel;
}

}  // namespace FolderChooser
