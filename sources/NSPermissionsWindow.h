// NSPermissionsWindow: explains, in four numbered steps beside a picture, how to let this
// program read the folder of backups, with a button that opens that folder (or its nearest
// parent) in the file manager. The menu shows the shared instance; the backup list makes its own
// and answers its close button itself. Main thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

#include "BackupFolderAccess.h"
#include "SharedInstance.h"
#include "ShellWindowController.h"

class NSPermissionsWindow : public ShellWindowController, public SharedInstance<NSPermissionsWindow> {
    Q_OBJECT
public:
    explicit NSPermissionsWindow(QObject* parent = nullptr);
    ~NSPermissionsWindow() override;

    // Where the request looks (the default: the real folder access).
    void SetFolderAccess(std::shared_ptr<const BackupFolderAccess> access) { m_access = std::move(access); }
    // The title bar's close button runs the handler instead of closing; close() still closes.
    void SetCloseButtonHandler(std::function<void()> handler);

    void UpdateLanguage();
    void OpenSetPermissionsBtEvent();
    // The picture's name for a language code.
    static QString ImageNameForLanguage(qint64 useLanguage);

    QLabel* TextTitle() const { return m_textTitle; }
    QLabel* InstructionsImage() const { return m_instructionsImage; }
    QLabel* InstructionsText(int step) const { return m_instructionsTexts.at(size_t(step - 1)); }
    QPushButton* OpenSetPermissionsBt() const { return m_openSetPermissionsBt; }

protected:
    std::unique_ptr<QWidget> loadWindow() override;
    void windowDidLoad() override;

private:
    std::shared_ptr<const BackupFolderAccess> m_access;
    std::function<void()> m_closeButtonHandler;
    QLabel* m_textTitle = nullptr;
    QLabel* m_instructionsImage = nullptr;
    std::array<QLabel*, 4> m_instructionsTexts{};
    QPushButton* m_openSetPermissionsBt = nullptr;
};
