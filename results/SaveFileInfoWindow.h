// SaveFileInfoWindow: the small floating panel of a running save: a line naming the category
// being saved (SaveFileNameText), a line with the counts (FileNumShow), the bar of the category's
// own progress (SaveFileProgress) and the Stop button. Frameless like every window of the
// program, with only the close button, which asks the container to stop, as Stop does. Owned by
// the results container; main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <functional>

#include "NSButton.h"
#include "ShellWindow.h"

class SaveFileInfoWindow : public ShellWindow {
    Q_OBJECT
public:
    explicit SaveFileInfoWindow(QWidget* parent = nullptr);

    QLabel* SaveFileNameText() const { return m_SaveFileNameText; }
    QLabel* FileNumShow() const { return m_FileNumShow; }
    QProgressBar* SaveFileProgress() const { return m_SaveFileProgress; }
    NSButton* StopSaveFileButton() const { return m_StopSaveFileButton; }
    // Called when the user closes the panel by its close button.
    void setCloseAction(std::function<void()> action) { SetCloseButtonAction(std::move(action)); }
    void UpdateLanguage();
    // The category line for the label of the category being saved ("Recovering Messages…"); the
    // start text alone before the first category (an empty label).
    static QString CategoryLine(const QString& typeName);

private:
    QPointer<QLabel> m_SaveFileNameText;
    QPointer<QLabel> m_FileNumShow;
    QPointer<QProgressBar> m_SaveFileProgress;
    QPointer<NSButton> m_StopSaveFileButton;
};
