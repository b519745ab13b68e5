// save_bench: a whole save as the user makes it, on the offscreen platform: a backup analysed and
// scanned with the real parsers into the results page with every view, everything ticked through
// the device box, then saved into a new temporary folder, timed from the save's start until its
// thread ended. Workloads: "sample" (the sample backup, saved `count` times, by default 20) or
// "chats" (a backup whose WhatsApp store holds `count` chats of one name with a message each, by
// default 120,000, saved once). Prints the scan's and the saves' time, the entries one save
// wrote, and the peak memory.
//   save_bench sample [count] | save_bench chats [count]
#include <QApplication>
#include <QDirIterator>
#include <QMessageBox>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AnalysisWaiter.h"
#include "BackupBuilder.h"
#include "BenchMeasure.h"
#include "ChatStorageDatabase.h"
#include "NSLanguage.h"
#include "NSRecoryView.h"
#include "NSUserDefaults.h"
#include "ParserRegistration.h"
#include "RegisterMediaViews.h"
#include "RegisterMessageViews.h"
#include "RegisterPersonalViews.h"
#include "RegisterWeChatViews.h"
#include "RegisterWhatsAppViews.h"
#include "SampleBackup.h"
#include "ScanHandOver.h"

namespace {

template <class Done>
void Spin(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A backup whose WhatsApp store holds `chats` chats of one name, each with one message.
bool WriteChats(const std::filesystem::path& folder, const std::filesystem::path& work, int chats) {
    phonedb::ChatStorage db;
    for (int i = 1; i <= chats; ++i) {
        db.sessions.push_back({i, std::to_string(14155550000LL + i) + "@s.whatsapp.net", "Anna", 0});
        db.messages.push_back({i, 0, false, 700000000.0 + i, "3EB0" + std::to_string(i), "See you at eight"});
    }
    if (!phonedb::WriteChatStorage(work / "chats.sqlite", db)) return false;
    BackupBuilder builder;
    builder.AddFileFromDisk(phonedb::kChatStorageDb.domain, phonedb::kChatStorageDb.relativePath, work / "chats.sqlite");
    return bool(builder.WriteManifestDbBackup(folder));
}

qint64 Entries(const QString& folder) {
    qint64 n = 0;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string workload = argc > 1 ? argv[1] : "sample";
    const bool chats = workload == "chats";
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : (chats ? 120000 : 20);
    QTemporaryDir scratch;
    NSUserDefaults::SetStorageFile(scratch.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    const std::filesystem::path dir = scratch.path().toStdString();
    std::filesystem::create_directories(dir / "work");
    const bool written = chats ? WriteChats(dir / "backup", dir / "work", count)
                               : bool(WriteSampleBackup(dir / "backup", SampleLayout::ManifestDb));
    if (!written) {
        std::fprintf(stderr, "the backup could not be written\n");
        return 1;
    }

    const auto scanStart = std::chrono::steady_clock::now();
    ScanHandOver handOver;
    handOver.InitScanFileSuffix(std::string(RECORY_EXC_DIR) + "/conf", std::string(RECORY_EXC_DIR) + "/Option");
    handOver.SetParsers(MakeParserRegistry());
    handOver.SetWorkParent(dir / "scan");
    handOver.SetDispatcher([](MainThreadTask task) { QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection); });
    AnalysisWaiter analysis;
    handOver.setBackUpdelegate(&analysis);
    auto info = std::make_shared<DeviceInfo>();
    info->BackUpPath = (dir / "backup").string();
    info->BackUpVersion = "14.8";
    handOver.StartAnalyze(info);
    Spin([&] { return analysis.finished; });
    if (!analysis.error.empty()) {
        std::fprintf(stderr, "analysis failed: %s\n", analysis.error.c_str());
        return 1;
    }
    RecoryViewFactory factory;
    RegisterMessageViews(factory);
    RegisterPersonalViews(factory);
    RegisterMediaViews(factory);
    RegisterWhatsAppViews(factory);
    RegisterWeChatViews(factory);
    RecoryScanEngineOf<ScanHandOver> engine(handOver);
    NSRecoryView page(engine, factory);
    page.view()->resize(1000, 680);
    page.StartScan(info, SelectionArray(kDataKindCount, "1"));
    Spin([&] {
        if (handOver.isScan() || !page.ProgressBar()->isHidden()) return false;
        for (qint64 kind = 0; kind < kDataKindCount; ++kind)
            if (page.CategoryView(kind) && page.CategoryView(kind)->isUpDateUI()) return false;
        return true;
    });
    const double scan = bench::SecondsSince(scanStart);
    page.DeviceNameButton()->setChecked(true);
    page.AllSelectDeviceNameEvent();

    bench::ResetPeakRss();
    double saving = 0;
    qint64 entries = 0;
    const int saves = chats ? 1 : count;
    for (int i = 0; i < saves; ++i) {
        QTemporaryDir out;
        const auto start = std::chrono::steady_clock::now();
        if (!page.SaveRecoveryFile(out.path())) {
            std::fprintf(stderr, "the save did not start\n");
            return 1;
        }
        Spin([&] { return !page.isSaving(); });
        saving += bench::SecondsSince(start);
        QCoreApplication::processEvents();
        for (QMessageBox* box : page.view()->window()->findChildren<QMessageBox*>()) box->done(QMessageBox::Cancel);
        if (i == 0) entries = Entries(out.path());
    }
    std::printf("%s: scan %.2f s; %d saves of %lld entries each: %.3f s (%.3f s a save), peak %ld MiB\n",
                chats ? (std::to_string(count) + " chats of one name").c_str() : "sample backup", scan, saves,
                static_cast<long long>(entries), saving, saving / saves, bench::PeakRssMb());
    return 0;
}
