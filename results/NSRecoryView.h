// NSRecoryView: the results page. It drives one scan per visit: resets its 17 category views,
// starts the scan through the scan engine, builds the category sidebar, hands every delivered
// result to the view of its kind, shows the progress from a 0.1 s timer and offers pause,
// resume and stop; afterwards it selects, filters, searches and saves what the user ticked on a
// save thread it owns. Results, progress and the end of the scan arrive on the main thread
// (ScanFileDelegate); the save thread only runs the frozen exports. Main thread only, except
// isStopSave and SaveDataProgress, which the save thread calls.
#pragma once

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Alert.h"
#include "NSButton.h"
#include "NSRecoryCategoryView.h"
#include "NSRecoryDataUpdateDelegate.h"
#include "NSRecoryNull.h"
#include "NSRecoryTypeListCell.h"
#include "NSRecoryTypeListCellDelegate.h"
#include "NSRecoryViewDelegate.h"
#include "RecoryScanEngine.h"
#include "RecoryTypeListModel.h"
#include "RecoryViewFactory.h"
#include "SaveFileInfoWindow.h"
#include "SaveRun.h"
#include "ScanFileDelegate.h"
#include "TableViewEvent.h"
#include "ZZProgressView.h"

class NSRecoryView : public ViewController,
                     public ScanFileDelegate,
                     public NSRecoryDataUpdateDelegate,
                     public NSRecoryTypeListCellDelegate,
                     public TableViewEventDelegate {
    Q_OBJECT
public:
    // The engine and the factory outlive the page.
    explicit NSRecoryView(RecoryScanEngine& engine, const RecoryViewFactory& factory = RecoryViewFactory::shared(),
                          QObject* parent = nullptr);
    ~NSRecoryView() override;

    void setDelegate(NSRecoryViewDelegate* delegate) { m_delegate.Set(delegate); }

    // ---- the scan run ----
    void StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection);
    void StartScanBtEvent();
    void PauseScanBtEvent();
    void StopScanBtEvent();
    // Asks for confirmation, then stops the scan and any save, clears the page and goes home.
    void BackHome();
    void ClearData();
    void SwitchThumbnailPreviewView(qint64 kind);
    void UpdataSearchProgress();

    // ---- the sidebar ----
    void LoadRecoryTypeList(const SelectionArray& selection);
    void SelectTypeListEvent();
    void SelectRowEvent(qint64 row) override;

    // ---- selection, filter, search ----
    void AllSelectDeviceNameEvent();
    void SelectShowDeleteEvent();
    void SearchKeyEvent();
    void AllSelectEvent(qint64 type) override;
    void RemoveSelectEvent(qint64 type) override;
    // Shows or hides the show-deleted box and the search field for a kind.
    void SetShowDeleteFile(qint64 kind);
    void CheckSelectState(qint64 type, bool isSelect);

    // ---- the save ----
    void RecroyAllDataEvent();
    // Starts the save into the folder at `path`, opened once here; false while a save runs, and
    // false with an alert when the folder lies inside the backup being read or the scan's work
    // folder (nothing is written then).
    bool SaveRecoveryFile(const QString& path);
    void CloseSaveFileInfoWindow();
    void StopRecoveryButton() { CloseSaveFileInfoWindow(); }
    bool isSaving() const;
    // The folder panel of the save and the alert that ends it (the folder, the write failures
    // and the copies refused for want of room when there were any, open or close); the
    // screenshot tool shows them too.
    static QFileDialog* MakeSaveFolderPanel(QWidget* window);
    static std::unique_ptr<Alert> MakeSavedAlert(const QString& folder, const SaveRun::Counts& unsaved);
    // The alert that refuses a folder inside the backup being read or the scan's work folder.
    static std::unique_ptr<Alert> MakeRefusedFolderAlert(const QString& folder);

    // ---- texts and layout ----
    // Texts, colours and images for the language and appearance in use; then RefreshUI.
    void UpdateLanguage();
    // Places the controls for the page's size and the writing direction.
    void RefreshUI();
    // The category sidebar's width for its labels (with their counts) and the page's width.
    double SidebarWidth();

    // ---- ScanFileDelegate (main thread) ----
    void ScanPhoto(Delivered<NSDeletedFile> files) override;
    void ScanVideo(Delivered<NSDeletedFile> files) override;
    void ScanMusic(Delivered<NSDeletedFile> files) override;
    void ScanSMSAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanMemoAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanWXAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanWhatsAppAttachment(Delivered<NSDeletedFile> pictures, Delivered<NSDeletedFile> media) override;
    void ScanSMS(DeliveredSms conversations) override;
    void ScanCallLog(Delivered<NSCallLogData> calls) override;
    void ScanContact(Delivered<NSContactData> contacts) override;
    void ScanBookmarks(Delivered<NSBookmarksData> bookmarks) override;
    void ScanReminders(Delivered<NSMemoData> reminders) override;
    void ScanMemo(Delivered<NSRemindersData> notes) override;
    void ScanCalendar(Delivered<NSCalendarData> events) override;
    void ScanWXAddressBook(Delivered<NSWxChatAddressBookAccount> accounts) override;
    void ScanWXChat(Delivered<NSWxChatAccount> accounts) override;
    void ScanWhatsApp(Delivered<NSWhatsAppAccount> accounts) override;
    void Scanning(int nProgress, int nTotalProgress, const std::string& text) override;
    void ScanEnd() override;

    // ---- NSRecoryDataUpdateDelegate ----
    void UpdateRecoryFileNum(qint64 kind, quint64 num) override;
    void ViewisAllSelect(qint64 kind, bool isSelect) override;
    void SaveDataProgress(int total, int done) override;  // save thread
    bool isStopSave() override { return m_isStopSave.load(); }  // any thread

    // ---- what tests and tools look at ----
    NSRecoryCategoryView* CategoryView(qint64 kind) const;
    NSRecoryNull* RecoryNull() const { return m_pNSRecoryNull.get(); }
    RecoryTypeListModel* TypeListModel() const { return m_model; }
    TableViewEvent* RecoryTypeList() const { return m_RecoryTypeList; }
    ZZProgressView* ProgressBar() const { return m_pZZProgressView; }
    QCheckBox* DeviceNameButton() const { return m_DeviceNameButton; }
    QCheckBox* SelectShowDelete() const { return m_SelectShowDelete; }
    QLineEdit* SearchKeyField() const { return m_SearchKey; }
    NSButton* StartScanBt() const { return m_StartScanBt; }
    NSButton* PauseScanBt() const { return m_PauseScanBt; }
    NSButton* StopScanBt() const { return m_StopScanBt; }
    NSButton* RecoryAllButton() const { return m_RecoryAllButton; }
    NSButton* BackHomeButton() const { return m_BackHomeButton; }
    SaveFileInfoWindow* SaveWindow() const { return m_SaveFileInfoWindow; }
    QFileDialog* FolderPanel() const { return m_folderPanel; }
    qint64 eThumbnailPreviewType() const { return m_eThumbnailPreviewType; }
    bool isProgressTimerRunning() const { return m_TimerUpdataSearchProgress.isActive(); }
    // Counts of the last save: views saved / views to save; items not written.
    int SaveFileProgressNum() const { return m_SaveFileProgressNum.load(); }
    int SaveFileProgressAllNum() const { return m_SaveFileProgressAllNum; }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SaveRow;
    struct SaveResult;

    void CreateView();
    void Forward(qint64 kind, const RecoryResults& results);
    void SetScanButtons(bool start, bool pause, bool stop);
    bool isProgressShown() const;
    // Box states of the rows the predicate picks (sidebar and the device-name box follow).
    void SetGroupChecked(qint64 head, bool on);
    void SendToGroup(qint64 head, bool all);
    void SetSaveLock(bool locked);
    // Whether the opened folder lies inside the backup being read or the scan's work folder.
    bool IsReadFolder(const SaveFolder& folder) const;
    void RecoryData(const SaveFolder& folder, std::vector<SaveRow> rows, int generation);  // save thread
    void UpdateSaveProgress();
    void UpdateSaveBar();
    void FinishSave(const SaveResult& result);
    void ApplyAppearance();

    RecoryScanEngine& m_engine;
    const RecoryViewFactory& m_factory;
    DelegateRef<NSRecoryViewDelegate> m_delegate;
    std::shared_ptr<const DeviceInfo> m_pDeviceInfo;

    std::vector<std::unique_ptr<NSRecoryCategoryView>> m_views;  // index = kind
    std::unique_ptr<NSRecoryNull> m_pNSRecoryNull;
    qint64 m_eThumbnailPreviewType = 0;

    QPointer<QWidget> m_ProgressView;
    QPointer<ZZProgressView> m_pZZProgressView;
    QPointer<QCheckBox> m_DeviceNameButton;
    QPointer<QCheckBox> m_SelectShowDelete;
    QPointer<QLineEdit> m_SearchKey;
    QPointer<NSButton> m_StartScanBt, m_PauseScanBt, m_StopScanBt;
    QPointer<TableViewEvent> m_RecoryTypeList;
    QPointer<RecoryTypeListModel> m_model;
    QPointer<NSRecoryTypeListCell> m_cell;
    QPointer<QStackedWidget> m_ViewFileTypeTab;
    QPointer<QLabel> m_NavigationBackground;
    QPointer<NSButton> m_BackHomeButton, m_RecoryAllButton;

    QTimer m_TimerUpdataSearchProgress;
    qint32 m_ProgressMaxValue = 100;
    qint32 m_ProgressValue = 0;
    QString m_ScanTxt;

    // The save.
    QPointer<SaveFileInfoWindow> m_SaveFileInfoWindow;
    QPointer<QFileDialog> m_folderPanel;
    std::unique_ptr<QThread> m_SaveFileThread;
    std::atomic<bool> m_isStopSave{true};
    int m_saveGeneration = 0;
    int m_SaveFileProgressAllNum = 0;
    std::atomic<int> m_SaveFileProgressNum{0};
    std::atomic<int> m_nProgressAllNum{100};
    std::atomic<int> m_nProgressNum{0};
    mutable std::mutex m_textMutex;  // guards m_RecoveringAll (save thread writes, main reads)
    QString m_RecoveringAll;  // the label of the category being saved; empty before the first
};
