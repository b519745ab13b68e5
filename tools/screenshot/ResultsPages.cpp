// Screenshot pages of the results page: during a scan (progress, counts arriving) and after it
// (complete, a category row chosen), and the save's folder panel, progress panel and final alert.
// A scripted scan engine delivers the records of a small made-up backup (or every delivery of the
// named backup's scan) on the main thread, as the real one posts them there.
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include "Alert.h"
#include "DeviceInfo.h"
#include "LocalizedText.h"
#include "NSRecoryView.h"
#include "RecoryDataType.h"
#include "FormatText.h"
#include "NSLanguage.h"
#include "SaveFileInfoWindow.h"
#include "SampleScan.h"
#include "ScanCategory.h"
#include "ScreenshotRegistry.h"

namespace {

// The engine's flags, set by the page's script; nothing runs in the background.
class ScriptedEngine : public RecoryScanEngine {
public:
    void setScanFileDelegate(ScanFileDelegate*) override {}
    bool StartScan(std::shared_ptr<const DeviceInfo>, const SelectionArray&) override {
        scanning = active = true;
        return true;
    }
    void SetPauseScan(bool) override {}
    void StopScan() override { active = false; }
    bool isScan() const override { return scanning; }
    bool isScanStop() const override { return active; }
    std::filesystem::path WorkFolderOfScan() const override { return {}; }
    bool scanning = false, active = false;
};

template <typename T>
Delivered<T> Records(int n) {
    RecordList<T> list;
    for (int i = 0; i < n; ++i) list.push_back(std::make_shared<T>());
    return Deliver<T>(std::move(list));
}

DeliveredSms Conversations(int conversations, int messagesEach) {
    SmsDictionary map;
    for (int c = 0; c < conversations; ++c) {
        auto head = std::make_shared<NSSMSHeadData>();
        for (int m = 0; m < messagesEach; ++m) head->SMSDataList.push_back(std::make_shared<NSSMSData>());
        map.emplace("+1555010" + std::to_string(c), head);
    }
    return std::make_shared<const SmsDictionary>(std::move(map));
}

// Owns the engine and the page; the page goes first, then its view with the holder.
class ResultsHolder : public QWidget {
public:
    explicit ResultsHolder(bool finished) {
        m_page.view()->setParent(this);
        if (SampleScan::OfGivenBackup()) {
            ShowScanned(finished);
        } else {
            ShowMadeUp(finished);
        }
    }
    ~ResultsHolder() override = default;

protected:
    void resizeEvent(QResizeEvent*) override { m_page.view()->setGeometry(rect()); }

private:
    void ShowMadeUp(bool finished) {
        auto device = std::make_shared<DeviceInfo>();
        device->DeviceName = "Anna's iPhone";
        device->ProductType = "iPhone12,8";
        device->SysVersion = "16.7.2";
        device->SerialNumber = "F17XK2ABHG7F";
        m_page.StartScan(device, SelectionArray{"1", "1", "1", "0", "1", "1", "1", "1", "0", "0", "0", "0",
                                                "0", "0", "0", "0", "0"});
        m_page.ScanSMS(Conversations(14, 23));
        m_page.ScanCallLog(Records<NSCallLogData>(187));
        m_page.ScanContact(Records<NSContactData>(12403));
        m_page.ScanPhoto(Records<NSDeletedFile>(2316));
        Progress();
        if (finished) {
            m_page.ScanVideo(Records<NSDeletedFile>(0));
            m_page.ScanSMSAttachment(Records<NSDeletedFile>(31), Records<NSDeletedFile>(4));
            m_page.ScanMusic(Records<NSDeletedFile>(6));
            End();
        } else {
            m_page.UpdataSearchProgress();
        }
    }

    // Every kind chosen and every delivery of the named backup's scan; during the scan, with the
    // progress of its last step.
    void ShowScanned(bool finished) {
        const SampleScan& scan = SampleScan::Shared();
        m_page.StartScan(scan.Device(), SelectionArray(kDataKindCount, "1"));
        scan.DeliverTo(m_page);
        Progress();
        if (finished) {
            End();
        } else {
            m_page.UpdataSearchProgress();
        }
    }

    // The media pass's progress text as the engine words it: step 2 of 3, 45 percent.
    void Progress() {
        m_page.Scanning(45, 100, FillPlaceholders(LocalizedText(*ProgressTextKey(0)), {"2", "3", "45"}));
    }

    void End() {
        m_engine.scanning = false;
        m_page.ScanEnd();
        RunUntil([&] { return !m_page.RecoryNull()->isTimerRunning(); });  // the empty page's next tick shows the end
    }

    ScriptedEngine m_engine;
    NSRecoryView m_page{m_engine};
};

const ScreenshotPage kScanning("results.scanning", {1000, 680}, [] { return std::make_unique<ResultsHolder>(false); });
// The floating panel of a running save: messages being saved, 120 of 322 files.
const ScreenshotPage kSavePanel("results.save-panel", {420, 178}, [] {
    auto panel = std::make_unique<SaveFileInfoWindow>();
    panel->SaveFileNameText()->setText(SaveFileInfoWindow::CategoryLine(Localized("DataTypeSms")));
    panel->FileNumShow()->setText(FormatText(Localized("InRecovering"), {QStringLiteral("120"), QStringLiteral("322")}));
    panel->SaveFileProgress()->setRange(0, 322);
    panel->SaveFileProgress()->setValue(120);
    return panel;
});
// The folder panel of the save, over a folder with a few others in it.
const ScreenshotPage kFolderPanel("results.folder-panel", {700, 440}, [] {
    static QTemporaryDir home;
    for (const char* name : {"Documents", "Pictures", "Recovered iPhone data", "Music"}) QDir(home.path()).mkdir(name);
    QFileDialog* panel = NSRecoryView::MakeSaveFolderPanel(nullptr);
    panel->setDirectory(home.path());
    panel->resize(700, 440);
    auto picture = PictureOf(panel);
    panel->close();  // deletes itself
    return picture;
});
// An alert of the results page as a sheet on a window of the page's size.
std::unique_ptr<QWidget> AlertPicture(std::unique_ptr<Alert> alert) {
    QWidget holder;
    holder.resize(900, 600);
    holder.show();
    Alert::beginSheetModalForWindow(std::move(alert), &holder, {});
    auto* box = holder.findChild<QMessageBox*>();
    return box ? PictureOf(box) : nullptr;
}
// The alert at the end of a save into a folder with a long name; with failures, the first file
// that could not be written lies inside that folder; with refused copies, the first file that
// had not the room on the disk lies there too.
std::unique_ptr<QWidget> SavedAlertPicture(int failures, int refused = 0) {
    const QString folder = QStringLiteral("/home/anna/Documents/Recovered iPhone data/Anna's iPhone, "
                                          "backup of 1 May 2024/second copy");
    SaveRun::Counts unsaved;
    unsaved.failures = failures;
    if (failures)
        unsaved.firstFailure = folder + QStringLiteral(
                                            "/WeChat/Chats with Anna Maria, Peter and the family "
                                            "archive group/Voice messages of May 2024/0001.mp3");
    unsaved.refused = refused;
    if (refused) unsaved.firstRefused = folder + QStringLiteral("/Photos/IMG_0417.JPG");
    return AlertPicture(NSRecoryView::MakeSavedAlert(folder, unsaved));
}
const ScreenshotPage kSavedAlert("results.saved-alert", {560, 180}, [] { return SavedAlertPicture(0); });
const ScreenshotPage kSavedAlertFailures("results.saved-alert-failures", {560, 300}, [] { return SavedAlertPicture(3); });
const ScreenshotPage kSavedAlertRefused("results.saved-alert-refused", {560, 360},
                                        [] { return SavedAlertPicture(1, 2); });
// A folder of the backup being read chosen to save into: refused before anything is written.
const ScreenshotPage kSaveFolderRefused("results.save-folder-refused", {560, 180}, [] {
    return AlertPicture(NSRecoryView::MakeRefusedFolderAlert(
        QStringLiteral("/home/anna/.local/share/MobileSync/Backup/00008030-001A2B3C4D5E6F70/ab")));
});
const ScreenshotPage kFinished("results.finished", {1000, 680}, [] { return std::make_unique<ResultsHolder>(true); });

}  // namespace
