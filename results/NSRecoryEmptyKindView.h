// NSRecoryEmptyKindView: the stand-in category view of a kind whose own view is not built yet.
// It holds no records: it shows "ScanNotData" once the kind's results arrive (and reports the
// count 0), selects nothing and saves nothing. Such kinds are not offered on the selection
// page, so it is only met when results of an unoffered kind arrive anyway. Main thread only.
#pragma once

#include "NSRecoryCategoryView.h"

class NSRecoryEmptyKindView : public NSRecoryCategoryView {
    Q_OBJECT
public:
    using NSRecoryCategoryView::NSRecoryCategoryView;

    void StartUpdateUI() override;
    void AddRecoryFile(const RecoryResults& results) override;
    void ClearData() override {}
    void AllSelect() override {}
    void ClearSelect() override {}
    QString GetSearchKey() const override { return m_searchKey; }
    void SearchKey(const QString& key) override { m_searchKey = key; }
    bool isSelectData() const override { return false; }
    std::unique_ptr<RecoryExport> SaveSnapshot() const override { return nullptr; }
    void UpdateLanguage() override;

private:
    QString m_searchKey;
};
