// ViewTestSupport: what the result view tests share: a delegate that records what a view
// reports, a save run into a temporary folder, CSV files read back into fields, and record
// makers. Test thread (the Qt main thread) only.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "NSRecoryDataUpdateDelegate.h"
#include "RecoryExport.h"
#include "SaveRun.h"

class RecordingUpdateDelegate : public NSRecoryDataUpdateDelegate {
public:
    void UpdateRecoryFileNum(qint64 kind, quint64 num) override { counts.push_back({kind, num}); }
    void ViewisAllSelect(qint64 kind, bool isSelect) override { allSelect.push_back(isSelect); }
    void SaveDataProgress(int total, int done) override { progress.push_back({total, done}); }
    bool isStopSave() override { return stopAfter >= 0 && int(progress.size()) >= stopAfter; }

    std::vector<std::pair<qint64, quint64>> counts;
    std::vector<bool> allSelect;
    std::vector<std::pair<int, int>> progress;
    int stopAfter = -1;  // stop once this many items were reported; -1 never
};

// The lines of a UTF-8 file, each split at "," (the file's last "\n" ends the last line).
inline std::vector<QStringList> ReadCsv(const QString& path) {
    QFile f(path);
    std::vector<QStringList> lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList raw = text.split(u'\n');
    if (!raw.isEmpty() && raw.back().isEmpty()) raw.pop_back();
    for (const QString& line : raw) lines.push_back(line.split(u','));
    return lines;
}

// Runs an export into `folder` the way the save thread does (here on the test thread).
inline int RunExport(RecoryExport& exported, const QString& folder, NSRecoryDataUpdateDelegate* delegate = nullptr) {
    SaveRun run(folder, delegate);
    exported.RecoryData(run);
    return run.Failures();
}

// Runs an export as RunExport does and answers what it could not write: empty when every item was
// written, else how many failed, where the first one failed and `why()` (the reason a test can
// name, such as the voice driver's last error).
inline QString ExportFailures(RecoryExport& exported, const QString& folder, const std::function<QString()>& why) {
    SaveRun run(folder, nullptr);
    exported.RecoryData(run);
    if (run.Failures() == 0) return {};
    return QStringLiteral("%1 failed, the first at %2: %3").arg(run.Failures()).arg(run.FirstFailure(), why());
}

inline QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

template <class T>
std::shared_ptr<const std::vector<std::shared_ptr<T>>> DeliverRecords(std::initializer_list<T> records) {
    std::vector<std::shared_ptr<T>> list;
    for (const T& r : records) list.push_back(std::make_shared<T>(r));
    return std::make_shared<const std::vector<std::shared_ptr<T>>>(std::move(list));
}

// A view whose refresh can be run at once (instead of on the next timer tick).
template <class View>
class ShownNow : public View {
public:
    using View::View;
    void Refresh() { this->UpdataUiFinish(); }
};
