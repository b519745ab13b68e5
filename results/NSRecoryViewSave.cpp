// NSRecoryView: saving what the user ticked. The chosen folder is opened once, on the main
// thread, and refused when it lies inside the backup being read or the scan's work folder. The
// ticked records of every view are frozen when the save starts; one save thread owned by the page
// runs the frozen exports in sidebar order into the opened folder, with a cooperative stop and
// every write failure counted for the final alert.
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "Alert.h"
#include "FolderChooser.h"
#include "FormatText.h"
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "RecoryDataType.h"
#include "SaveFolder.h"
#include "SaveRun.h"
#include "ViewAlpha.h"

// One sidebar row as it stood when the save began. The save thread works on these copies instead
// of the model, which belongs to the main thread. selected is kept apart from exported because the
// progress count goes by selected.
struct NSRecoryView::SaveRow {
    qint64 type = 0;
    bool isTypeHead = false;
    QString typeName;
    std::shared_ptr<RecoryExport> exported;  // null: the view has nothing ticked
    bool selected = false;
};

// What the save thread hands to FinishSave, copied into the queued call. The generation tells
// which save it belongs to.
struct NSRecoryView::SaveResult {
    int generation = 0;
    QString folder;
    SaveRun::Counts unsaved;
};

namespace {
// The order in which the views are asked whether anything is ticked at all.
constexpr qint64 kSelectionOrder[] = {5, 6, 7, 8, 9, 10, 11, 0, 1, 4, 2, 3, 14, 12, 13, 16, 15};
}  // namespace

// Stays true after a stop was asked for, until the thread has really ended; a new save is refused
// for that long.
bool NSRecoryView::isSaving() const { return m_SaveFileThread && m_SaveFileThread->isRunning(); }

void NSRecoryView::RecroyAllDataEvent() {
    if (isProgressShown()) return;  // the scan has not ended
    if (isSaving()) return;         // one save at a time, also while a stopped one winds down
    bool any = false;
    // One ticked view is enough to go on, so the search ends at the first hit.
    for (qint64 kind : kSelectionOrder) {
        if (CategoryView(kind)->isSelectData()) {
            any = true;
            break;
        }
    }
    if (!any) {
        auto alert = std::make_unique<Alert>();
        alert->setAlertStyle(Alert::Style::Informational);
        alert->setMessageText(QString());
        alert->setInformativeText(Localized("NoSelectFile"));
        alert->addButtonWithTitle(Localized("ok"));
        Alert::beginSheetModalForWindow(std::move(alert), view()->window(), [](int) {});
        return;
    }
    // The pointer is a QPointer and turns null when the panel is destroyed, so nothing has to
    // reset this guard.
    if (m_folderPanel) return;  // already asking
    QFileDialog* panel = MakeSaveFolderPanel(view()->window());
    panel->setWindowModality(Qt::WindowModal);
    // open() returns at once and the choice arrives here later; a cancelled panel does not emit
    // fileSelected, so no save starts.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (!folder.isEmpty()) SaveRecoveryFile(folder);
    });
    m_folderPanel = panel;
    panel->open();
}

bool NSRecoryView::SaveRecoveryFile(const QString& path) {
    if (isSaving()) return false;
    // The check below and the save thread both use this opened folder instead of resolving the
    // path a second time.
    SaveFolder chosen = SaveFolder::OpenChosen(path);
    if (IsReadFolder(chosen)) {
        Alert::beginSheetModalForWindow(MakeRefusedFolderAlert(path), view()->window(), [](int) {});
        return false;
    }
    if (m_SaveFileThread) m_SaveFileThread->wait();  // a finished thread: collect it
    // Destroying a QThread that is still running aborts the program, which is why the wait comes
    // before the reset.
    m_SaveFileThread.reset();

    // Must be cleared before the thread starts: RecoryData reads it after every row and would give
    // up after the first one.
    m_isStopSave = false;
    m_SaveFileInfoWindow->show();
    m_SaveFileInfoWindow->raise();
    m_SaveFileInfoWindow->activateWindow();
    NSButton* stop = m_SaveFileInfoWindow->StopSaveFileButton();
    stop->setTitle(Localized("Stop"));
    stop->setTextColor(Qt::black);

    // The frozen selection, in sidebar order.
    std::vector<SaveRow> rows;
    int selectedViews = 0;
    for (const auto& v : m_views) selectedViews += v->isSelectData() ? 1 : 0;
    for (const NSSelectRecoryTypeListData& row : m_model->Rows()) {
        SaveRow saved;
        saved.type = row.Type;
        saved.isTypeHead = row.isTypeHead;
        saved.typeName = row.TypeName;
        // A row that has no view keeps selected false and exported null, and the thread then
        // passes over it without writing.
        if (NSRecoryCategoryView* v = CategoryView(row.Type)) {
            saved.selected = v->isSelectData();
            if (saved.selected) saved.exported = v->SaveSnapshot();
        }
        rows.push_back(std::move(saved));
    }

    stop->setEnabled(true);
    m_SaveFileProgressAllNum = selectedViews;
    m_SaveFileProgressNum = 0;
    // A neutral scale of 0 to 100 until the first SaveDataProgress call brings real totals.
    m_nProgressAllNum = 100;
    m_nProgressNum = 0;
    m_SaveFileInfoWindow->SaveFileProgress()->setRange(0, 100);
    m_SaveFileInfoWindow->SaveFileProgress()->setValue(0);
    {
        std::lock_guard lock(m_textMutex);
        m_RecoveringAll.clear();  // no category reached yet: the line shows the start text
    }
    SetAlphaValue(m_RecoryAllButton, 0.5);
    m_BackHomeButton->setEnabled(false);
    // The lock and the two buttons above are released in different places: CloseSaveFileInfoWindow
    // frees the buttons at once, while the lock stays until the thread has finished.
    SetSaveLock(true);

    // A new number for each save, so that a result still queued from an earlier one no longer
    // matches in FinishSave.
    const int generation = ++m_saveGeneration;
    // A lambda that is not mutable cannot move out of its own captures. Through the shared pointer
    // the rows can be moved into RecoryData instead of copied.
    auto shared = std::make_shared<std::vector<SaveRow>>(std::move(rows));
    m_SaveFileThread.reset(QThread::create([this, chosen, shared, generation] {
        RecoryData(chosen, std::move(*shared), generation);
    }));
    // The signal comes from the save thread, but with the page as context the lambda runs on the
    // main thread, where widgets may be touched. The thread's own lambda holds the page as a plain
    // pointer, so the page must outlive the thread.
    connect(m_SaveFileThread.get(), &QThread::finished, this, [this] { SetSaveLock(false); });
    m_SaveFileThread->start();
    return true;
}

// Both paths are byte strings in the file system's encoding, hence decodeName. Without device info
// the backup path is a null string.
bool NSRecoryView::IsReadFolder(const SaveFolder& folder) const {
    const QString backup = m_pDeviceInfo ? QFile::decodeName(m_pDeviceInfo->BackUpPath.c_str()) : QString();
    const QString work = QFile::decodeName(m_engine.WorkFolderOfScan().c_str());
    return folder.LiesInside(backup) || folder.LiesInside(work);
}

// Keeps away from widgets: shared numbers are atomics, the category name is guarded by the mutex,
// and everything visible goes to the main thread as a queued call. The page itself is passed to
// SaveRun as the receiver of progress and the source of the stop flag.
void NSRecoryView::RecoryData(const SaveFolder& folder, std::vector<SaveRow> rows, int generation) {
    m_SaveFileProgressNum = 0;
    SaveRun run(folder, this);
    for (SaveRow& row : rows) {
        // Heads leave the name alone, so the window goes on showing the last category instead of a
        // group title.
        if (!row.isTypeHead) {
            std::lock_guard lock(m_textMutex);
            m_RecoveringAll = row.typeName;
        }
        if (RecoryDataType::IsKind(row.type)) {
            if (row.exported) row.exported->RecoryData(run);
            // Counted after the export, so the number means finished views. It goes by selected,
            // so a ticked view whose snapshot is null counts too and the number can still reach
            // the total.
            if (row.selected) ++m_SaveFileProgressNum;
        }
        if (m_isStopSave) return;  // stopped: no progress and no final alert
        QMetaObject::invokeMethod(this, [this] { UpdateSaveProgress(); }, Qt::QueuedConnection);
    }
    SaveResult result{generation, folder.Path(), run.Unsaved()};
    QMetaObject::invokeMethod(this, [this, result] { FinishSave(result); }, Qt::QueuedConnection);
}

// Stores the newest numbers and queues a redraw. If calls with 3 and 4 done both arrive before the
// main thread gets round to it, both redraws show 4.
void NSRecoryView::SaveDataProgress(int total, int done) {
    m_nProgressAllNum = total;
    m_nProgressNum = done;
    QMetaObject::invokeMethod(this, [this] { UpdateSaveBar(); }, Qt::QueuedConnection);
}

void NSRecoryView::UpdateSaveProgress() {
    QString recovering;
    {
        // The lock covers just the copy, so the save thread does not wait while the labels are
        // being set.
        std::lock_guard lock(m_textMutex);
        recovering = m_RecoveringAll;
    }
    m_SaveFileInfoWindow->SaveFileNameText()->setText(SaveFileInfoWindow::CategoryLine(recovering));
    m_SaveFileInfoWindow->FileNumShow()->setText(
        FormatText(Localized("InRecovering"),
                   {QString::number(m_SaveFileProgressNum.load()), QString::number(m_SaveFileProgressAllNum)}));
}

void NSRecoryView::UpdateSaveBar() {
    QProgressBar* bar = m_SaveFileInfoWindow->SaveFileProgress();
    const int total = m_nProgressAllNum.load();
    const int done = m_nProgressNum.load();
    // The maximum goes first because QProgressBar ignores a value outside its range: with 120 done
    // of 250, a bar still ending at 100 would not move.
    if (bar->maximum() != total) bar->setMaximum(total);
    if (bar->minimum() != 0) bar->setMinimum(0);
    if (bar->value() != done) bar->setValue(done);
}

QFileDialog* NSRecoryView::MakeSaveFolderPanel(QWidget* window) {
    QFileDialog* panel = FolderChooser::Make(window, Localized("SaveBt"));
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    return panel;
}

std::unique_ptr<Alert> NSRecoryView::MakeSavedAlert(const QString& folder, const SaveRun::Counts& unsaved) {
    QString text = FormatText(Localized("RecorySavePath"), {folder});
    // Each kind of loss adds its own line with the count and the first item concerned. Two
    // failures and no refusal give the folder text plus one line; a clean run gives the folder
    // text alone.
    if (unsaved.failures > 0)
        text += u'\n' + FormatText(Localized("RecoryWriteFailed"),
                                   {QString::number(unsaved.failures), unsaved.firstFailure});
    if (unsaved.refused > 0)
        text += u'\n' + FormatText(Localized("RecoryNoRoom"),
                                   {QString::number(unsaved.refused), unsaved.firstRefused});
    auto alert = std::make_unique<Alert>();
    alert->setAlertStyle(Alert::Style::Informational);
    alert->setMessageText(QString());
    alert->setInformativeText(text);
    alert->setWholeValues({folder, unsaved.firstFailure, unsaved.firstRefused});
    // The work is done: the second button only closes the alert (nothing is undone).
    alert->addButtonWithTitle(Localized("open"));
    alert->addButtonWithTitle(Localized("关闭"));
    return alert;
}

std::unique_ptr<Alert> NSRecoryView::MakeRefusedFolderAlert(const QString& folder) {
    auto alert = std::make_unique<Alert>();
    alert->setAlertStyle(Alert::Style::Warning);
    alert->setMessageText(QString());
    alert->setInformativeText(FormatText(Localized("RecorySaveInBackup"), {folder}));
    alert->setWholeValues({folder});
    alert->addButtonWithTitle(Localized("ok"));
    return alert;
}

void NSRecoryView::FinishSave(const SaveResult& result) {
    // Closing the window raises the generation. A save begun as 3 and stopped makes it 4, so a
    // result with 3 that was already queued is dropped and no alert appears.
    if (result.generation != m_saveGeneration) return;  // the save was stopped meanwhile
    CloseSaveFileInfoWindow();
    auto alert = MakeSavedAlert(result.folder, result.unsaved);
    const QString folder = result.folder;
    // The lambda holds its own copy of the folder because the answer comes after this method has
    // returned and its result is gone.
    Alert::beginSheetModalForWindow(std::move(alert), view()->window(), [folder](int answer) {
        // Matches the order in MakeSavedAlert, where the open button is added first. Swapping the
        // buttons there would make the other one open the folder.
        if (answer == kAlertFirstButtonReturn) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

// Serves both as the stop and as the normal end of a save. It does not wait for the thread: it
// sets the flag the thread checks after each row and raises the generation so that a late result
// is ignored.
void NSRecoryView::CloseSaveFileInfoWindow() {
    if (!m_SaveFileInfoWindow) return;
    m_SaveFileInfoWindow->hide();
    m_SaveFileInfoWindow->StopSaveFileButton()->setEnabled(false);
    m_isStopSave = true;
    ++m_saveGeneration;
    SetAlphaValue(m_RecoryAllButton, 1.0);
    m_BackHomeButton->setEnabled(true);
}

// Blocks the controls that could change ticks, filter or search while a save thread is alive. The
// list type is spelled out because the pointers are of different widget classes.
void NSRecoryView::SetSaveLock(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_DeviceNameButton, m_SelectShowDelete, m_SearchKey,
                                                      m_RecoryTypeList, m_ViewFileTypeTab})
        if (w) w->setEnabled(!locked);
}
