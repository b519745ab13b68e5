// NSRecoryEmptyKindView: the stand-in category view of a kind whose own view is not built yet.
// It keeps no records: when the kind's results arrive it reports how many items they hold
// ("ScanNotData" when none) and shows nothing else; it selects nothing and saves nothing. Such
// kinds are not offered on the selection page. Main thread only.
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
