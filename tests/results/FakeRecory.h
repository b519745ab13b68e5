// Test doubles of the results page: category views that record what the container sends and
// export a list of file names (or copies of one file), and a scan engine whose worker runs a
// script on its own thread and posts its messages to the main thread, as the real engine does.
#pragma once

#include <QApplication>
#include <QSemaphore>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ExportFile.h"
#include "NSRecoryCategoryView.h"
#include "RecoryScanEngine.h"
#include "RecoryViewFactory.h"
#include "SaveRun.h"

// What the exports of one save did, across views (save thread writes, test reads after).
struct ExportProbe {
    std::mutex mutex;
    std::vector<qint64> order;  // kinds whose export ran, in order
    qint64 blockKind = -1;      // the export of this kind waits before item blockAt
    int blockAt = -1;
    QSemaphore reached;         // released when it waits
    QSemaphore release;         // acquired to go on
};

class FakeExport : public RecoryExport {
public:
    // Each name is a file holding "item <name>", or a copy of `copySource` when one is given.
    FakeExport(qint64 kind, QStringList names, QString subfolder, std::shared_ptr<ExportProbe> probe,
               std::optional<BackupFilePath> copySource = std::nullopt)
        : m_kind(kind),
          m_names(std::move(names)),
          m_subfolder(std::move(subfolder)),
          m_probe(std::move(probe)),
          m_copySource(std::move(copySource)) {}

    void RecoryData(SaveRun& run) override {
        {
            std::lock_guard lock(m_probe->mutex);
            m_probe->order.push_back(m_kind);
        }
        SaveFolder folder = run.Folder();
        if (!m_subfolder.isEmpty()) {
            folder = run.MakeFolder(folder, m_subfolder);
            if (!folder.IsOpen()) {
                for (int i = 1; i < m_names.size(); ++i) run.CountFailure(m_subfolder);  // one per item
                return;
            }
        }
        for (int i = 0; i < m_names.size(); ++i) {
            if (m_probe->blockKind == m_kind && m_probe->blockAt == i) {
                m_probe->reached.release();
                m_probe->release.acquire();
            }
            if (m_copySource) {  // a copy under way looks at Stop itself
                run.CopyFile(*m_copySource, folder, m_names[i]);
                continue;
            }
            if (run.isStopSave()) return;
            run.SaveDataProgress(int(m_names.size()), i);
            if (auto file = run.CreateFile(folder, m_names[i])) file->Write(QByteArray("item ") + m_names[i].toUtf8());
        }
    }

private:
    qint64 m_kind;
    QStringList m_names;
    QString m_subfolder;
    std::shared_ptr<ExportProbe> m_probe;
    std::optional<BackupFilePath> m_copySource;
};

class FakeCategoryView : public NSRecoryCategoryView {
public:
    using NSRecoryCategoryView::NSRecoryCategoryView;

    int startUpdateUI = 0, clearData = 0, allSelect = 0, clearSelect = 0, updateLanguage = 0;
    std::vector<RecoryResults> deliveries;
    bool selected = false;
    bool showDelete = false;
    QString search;
    quint64 count = 1;  // what the view reports when it shows its results
    QStringList exportNames;
    QString exportSubfolder;
    std::optional<BackupFilePath> exportCopySource;  // the file each export name copies
    std::shared_ptr<ExportProbe> probe = std::make_shared<ExportProbe>();

    void StartUpdateUI() override {
        ++startUpdateUI;
        selected = false;
        search.clear();
        setAllSelectNum(0);
        ShowLoadingInfo(QStringLiteral("ScanLoading"));
        StartRefreshTimer();
    }
    void AddRecoryFile(const RecoryResults& results) override {
        deliveries.push_back(results);
        SetUpDateUI();
    }
    void ClearData() override {
        ++clearData;
        deliveries.clear();
        selected = false;
    }
    void AllSelect() override {
        ++allSelect;
        selected = true;
    }
    void ClearSelect() override {
        ++clearSelect;
        selected = false;
    }
    bool GetShowDeleteFile() const override { return showDelete; }
    void SetShowDeleteFile(bool on) override { showDelete = on; }
    QString GetSearchKey() const override { return search; }
    void SearchKey(const QString& key) override { search = key; }
    bool isSelectData() const override { return selected; }
    std::unique_ptr<RecoryExport> SaveSnapshot() const override {
        if (!selected) return nullptr;
        return std::make_unique<FakeExport>(RecoryType(), exportNames, exportSubfolder, probe,
                                            exportCopySource);
    }
    void UpdateLanguage() override { ++updateLanguage; }
    // The user ticks or unticks everything inside the view.
    void UserSelects(bool all) {
        selected = all;
        ReportAllSelect(all);
    }

protected:
    void UpdataUiFinish() override {
        setAllSelectNum(count);
        ReportRecoryFileNum(count);
        if (count == 0)
            ShowLoadingInfo(QStringLiteral("ScanNotData"));
        else
            ShowRecoryView();
    }
};

inline RecoryViewFactory FakeFactory() {
    RecoryViewFactory factory;
    for (qint64 kind = 0; kind < 17; ++kind)
        factory.Register(kind, [](qint64 k) { return std::make_unique<FakeCategoryView>(k); });
    return factory;
}

class FakeScanEngine : public RecoryScanEngine {
public:
    using Script = std::function<void(FakeScanEngine&)>;
    Script script;
    int stopCalls = 0;
    std::optional<std::pair<bool, bool>> forcedFlags;  // (isScan, isScanStop) read by the page

    ~FakeScanEngine() override {
        StopScan();
        ReleaseHold(1000);
        if (m_worker.joinable()) m_worker.join();
    }

    void setScanFileDelegate(ScanFileDelegate* delegate) override { m_delegate.Set(delegate); }
    bool StartScan(std::shared_ptr<const DeviceInfo>, const SelectionArray&) override {
        if (m_scan) return false;
        if (m_worker.joinable()) m_worker.join();
        m_scan = true;
        m_active = true;
        m_go = true;
        m_worker = std::thread([this] {
            if (script) script(*this);
            m_scan = false;
            Post([](ScanFileDelegate& d) { d.ScanEnd(); });
        });
        return true;
    }
    void SetPauseScan(bool run) override {
        {
            std::lock_guard lock(m_mutex);
            m_go = run;
        }
        m_cv.notify_all();
    }
    void StopScan() override {
        ++stopCalls;
        {
            std::lock_guard lock(m_mutex);
            m_active = false;
        }
        m_cv.notify_all();
    }
    bool isScan() const override { return forcedFlags ? forcedFlags->first : m_scan.load(); }
    bool isScanStop() const override { return forcedFlags ? forcedFlags->second : m_active.load(); }
    std::filesystem::path WorkFolderOfScan() const override { return workFolder; }
    std::filesystem::path workFolder;  // what the page is told the scan's work folder is

    // ---- for scripts (worker thread) ----
    void Post(std::function<void(ScanFileDelegate&)> message) {
        QMetaObject::invokeMethod(
            qApp, [this, message] { if (auto* d = m_delegate.get()) message(*d); }, Qt::QueuedConnection);
    }
    // Waits while paused and not stopped; answers whether the scan goes on.
    bool PausePoint() {
        std::unique_lock lock(m_mutex);
        while (!m_go && m_active) {
            m_waitingPaused = true;
            m_cv.notify_all();
            m_cv.wait(lock);
        }
        m_waitingPaused = false;
        return m_active;
    }
    // Waits until the test releases this hold (each Hold needs its own release).
    void Hold() {
        std::unique_lock lock(m_mutex);
        const int mine = ++m_holds;
        m_cv.notify_all();
        m_cv.wait(lock, [this, mine] { return m_releases >= mine; });
    }

    // ---- for the test (main thread) ----
    void WaitUntilPaused() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_waitingPaused; });
    }
    void WaitUntilHolding() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_holds > m_releases; });
    }
    void ReleaseHold(int count = 1) {
        {
            std::lock_guard lock(m_mutex);
            m_releases += count;
        }
        m_cv.notify_all();
    }

private:
    DelegateRef<ScanFileDelegate> m_delegate;
    std::atomic<bool> m_scan{false}, m_active{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_go = true, m_waitingPaused = false;
    int m_holds = 0, m_releases = 0;
    std::thread m_worker;
};

inline SelectionArray SelectionOf(std::initializer_list<int> kinds) {
    SelectionArray selection;
    for (int k = 0; k < 17; ++k) selection.emplace_back(std::find(kinds.begin(), kinds.end(), k) != kinds.end() ? "1" : "0");
    return selection;
}
