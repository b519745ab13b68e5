// NSiTunesView: the backup list page. It lists the backups in the system's folder of backups
// (name, time, serial number, a select button), lets the user choose a backup folder anywhere,
// explains what to do when the folder of backups cannot be read, and shows the embedded
// data-kind selection page for the chosen backup, whose start it hands to the home window.
// The backups' property lists are read by loaders on threads of their own: the list shows each
// backup as it is read, and a chosen folder is answered once it is read. Owns the selection
// page, the list model, the loaders and the permission window while it is open; the delegate is
// weak. Main thread only.
#pragma once

#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <memory>
#include <vector>

#include "BackupFolderAccess.h"
#include "BackupListLoader.h"
#include "BackupListModel.h"
#include "DelegateLifetime.h"
#include "NSPermissionsWindow.h"
#include "NSSelectRecoryFileTypeView.h"
#include "NSiTunesListSelectCell.h"
#include "NSiTunesViewDelegate.h"
#include "ViewController.h"

class NSButton;

class NSiTunesView : public ViewController,
                     public NSSelectRecoryFileTypeViewDelegate,
                     public NSiTunesListSelectCellDelegate {
    Q_OBJECT
public:
    static inline const QString kPermissionsDismissedKey = QStringLiteral("BackupFolderAccessDismissed");

    explicit NSiTunesView(QObject* parent = nullptr);
    ~NSiTunesView() override;

    void setDelegate(NSiTunesViewDelegate* delegate) { m_delegate.Set(delegate); }
    NSiTunesViewDelegate* delegate() const { return m_delegate.get(); }
    // How the folder of backups is read (tests substitute their own).
    void SetFolderAccess(std::shared_ptr<const BackupFolderAccess> access) { m_access = std::move(access); }

    // Lists the backups of the system's folder anew; the rows arrive while they are read.
    void LoadiTunesData();
    // The backups of the folder or a folder chosen by hand are still being read.
    bool IsLoading() const { return m_listLoader.IsLoading() || m_chosenLoader.IsLoading(); }
    void InitData();
    void UpdateLanguage();
    void RefreshUI();
    // The folder button: an open panel, then OpenChosenBackup with the chosen path.
    void PreviewBtEvent();
    // Reads the folder, then shows its selection page or tells why it cannot.
    void OpenChosenBackup(const QString& path);
    void PermissionsWindowCloseBtEvent();

    // NSiTunesListSelectCellDelegate
    void SelectDeviceInfo(const std::shared_ptr<DeviceInfo>& info) override;
    // NSSelectRecoryFileTypeViewDelegate
    void BackUpStartEvent(const SelectionArray& selection) override;
    void BackBtEvent() override;

    const std::vector<std::shared_ptr<DeviceInfo>>& BackUpListArrar() const { return m_model.Backups(); }
    const std::shared_ptr<DeviceInfo>& SelectedDeviceInfo() const { return m_selectDeviceInfo; }
    NSPermissionsWindow* PermissionsWindow() const { return m_permissionsWindow.get(); }
    NSSelectRecoryFileTypeView& SelectionPage() { return m_selectionPage; }
    QStackedWidget* ContentView() const { return m_contentView; }
    QTableView* iTunesTable() const { return m_table; }
    BackupListModel& Model() { return m_model; }
    NSiTunesListSelectCell* SelectCell(int row) const;
    NSButton* PreviewBt() const { return m_previewBt; }
    QLabel* InstructionsTitle() const { return m_instructionsTitle; }
    QLabel* Instructions2Title() const { return m_instructions2Title; }
    QLabel* Instructions3Title() const { return m_instructions3Title; }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;

private:
    void AddBackup(const std::shared_ptr<DeviceInfo>& info);
    void ChosenBackupRead(const std::shared_ptr<DeviceInfo>& info);
    void ShowPermissionsWindow();
    void DismissPermissionsWindow();

    DelegateRef<NSiTunesViewDelegate> m_delegate;
    std::shared_ptr<const BackupFolderAccess> m_access;
    BackupListModel m_model;
    NSSelectRecoryFileTypeView m_selectionPage;
    std::shared_ptr<DeviceInfo> m_selectDeviceInfo;
    std::unique_ptr<NSPermissionsWindow> m_permissionsWindow;
    BackupListLoader m_listLoader;
    BackupListLoader m_chosenLoader;

    QStackedWidget* m_contentView = nullptr;
    QWidget* m_listTab = nullptr;
    QLabel* m_instructionsTitle = nullptr;
    QLabel* m_instructions2Title = nullptr;
    QLabel* m_instructions3Title = nullptr;
    QTableView* m_table = nullptr;
    NSButton* m_previewBt = nullptr;
};
