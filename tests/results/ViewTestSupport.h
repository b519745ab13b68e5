// ViewTestSupport: what the result view tests share: a delegate that records what a view
// reports, a save run into a temporary folder, CSV files read back into fields as a reader of the
// common rules reads them, and record makers. Test thread (the Qt main thread) only.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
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

// The records of a CSV text by the common rules (RFC 4180, lines ended by "\n" or "\r\n"):
// fields split at ","; a field that begins with '"' is quoted up to the next lone '"' (a doubled
// one stands for one '"'), and may hold "," and line breaks. nullopt for what such readers refuse:
// a '"' inside an unquoted field, text after a closing quote, a quote never closed, a NUL.
inline std::optional<std::vector<QStringList>> CsvRecords(const QByteArray& bytes) {
    if (bytes.contains('\0')) return std::nullopt;
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u'"') {
            for (++i;; ++i) {
                if (i >= n) return std::nullopt;
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
            if (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') return std::nullopt;
        }
        while (i < n && text[i] != u',' && text[i] != u'\n' &&
               !(text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')) {
            if (text[i] == u'"') return std::nullopt;
            field += text[i++];
        }
        record.push_back(field);
        field.clear();
        if (i < n && text[i] == u',') {
            ++i;
            if (i == n) record.push_back(QString());
            continue;
        }
        if (i < n && text[i] == u'\r') ++i;
        ++i;  // the "\n" (or the end)
        records.push_back(record);
        record.clear();
    }
    return records;
}

// The records of a UTF-8 CSV file as a reader of the common rules reads them; one record holding
// "<refused by a CSV reader>" when such a reader refuses the file.
inline std::vector<QStringList> ReadCsv(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return CsvRecords(f.readAll())
        .value_or(std::vector<QStringList>{{QStringLiteral("<refused by a CSV reader>")}});
}

// Runs an export into `folder` the way the save thread does (here on the test thread).
inline int RunExport(RecoryExport& exported, const QString& folder, NSRecoryDataUpdateDelegate* delegate = nullptr) {
    SaveRun run(SaveFolder::OpenChosen(folder), delegate);
    exported.RecoryData(run);
    return run.Failures();
}

// Runs an export as RunExport does and answers what it could not write: empty when every item was
// written, else how many failed, where the first one failed and `why()` (the reason a test can
// name, such as the voice driver's last error).
inline QString ExportFailures(RecoryExport& exported, const QString& folder, const std::function<QString()>& why) {
    SaveRun run(SaveFolder::OpenChosen(folder), nullptr);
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
