// CsvRecordsExport: the export of the plain table views: the frozen records, written as one CSV
// file named by a localised key directly in the chosen folder, one line per record in the
// frozen order. Made on the main thread by the view's SaveSnapshot; RecoryData runs on the save
// thread and reads only the immutable records.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "RecoryExport.h"
#include "SaveRun.h"

template <class Record>
class CsvRecordsExport : public RecoryExport {
public:
    using Row = QStringList (*)(const Record&);

    CsvRecordsExport(std::vector<std::shared_ptr<const Record>> records, QString fileKey, QString headerKey, Row row)
        : m_records(std::move(records)), m_fileKey(std::move(fileKey)), m_headerKey(std::move(headerKey)), m_row(row) {}

    void RecoryData(SaveRun& run) override {
        if (m_records.empty()) return;
        auto csv = CsvFile::Create(run, run.Folder(), Localized(m_fileKey) + QStringLiteral(".csv"), m_headerKey);
        if (!csv) return;
        ExportEach(run, m_records.size(), [&](size_t i) { csv->WriteRow(m_row(*m_records[i])); });
        csv->Close();
    }

private:
    std::vector<std::shared_ptr<const Record>> m_records;
    QString m_fileKey;
    QString m_headerKey;
    Row m_row;
};
