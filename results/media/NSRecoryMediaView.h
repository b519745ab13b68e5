// NSRecoryMediaView: the category view of every media kind: one grid (photos, videos, voice
// memos) or two grids on two tabs switched by a segmented control (attachments: pictures, other
// files). Each grid shows its records by day, newest first, with day headers; the user ticks
// files, whole days or everything, searches by file name and opens an item's preview. Live and
// deleted files are alike here. A save writes the ticked files (everything, day by day, when all
// is ticked) into the kind's folder. Main thread only; the export runs on the save thread.
#pragma once

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <vector>

#include "MediaGridView.h"
#include "NSRecoryCategoryView.h"

class NSRecoryMediaView : public NSRecoryCategoryView {
    Q_OBJECT
public:
    struct Tab {
        MediaDayModel* model = nullptr;
        MediaGridView* grid = nullptr;
        QLabel* noData = nullptr;  // the tab's no-data text (two tabs only)
    };

    // ---- the contract ----
    void StartUpdateUI() override;
    void AddRecoryFile(const RecoryResults& results) override;
    void ClearData() override;
    void AllSelect() override;
    void ClearSelect() override;
    QString GetSearchKey() const override { return m_searchKey; }
    void SearchKey(const QString& key) override;
    bool isSelectData() const override;
    std::unique_ptr<RecoryExport> SaveSnapshot() const override;
    void UpdateLanguage() override;

    // ---- messages of the items and headers (the grids send them; tests call them) ----
    void TickFile(int tab, const NSFileData* file, bool on);
    void TickDay(int tab, const QString& dayKey, bool on);
    void OpenItem(int tab, const NSFileData* file);

    // The tabs (the view is loaded first when needed).
    int TabCount() { return (view(), int(m_tabs.size())); }
    const Tab& TabAt(int tab) { return (view(), m_tabs.at(size_t(tab))); }
    MediaDayModel* Model(int tab = 0) { return TabAt(tab).model; }
    MediaGridView* Grid(int tab = 0) { return TabAt(tab).grid; }
    int SelectedTab() const { return m_selectedTab; }
    void SelectTabViewEvent(int tab);
    QPushButton* Segment(int tab) const { return m_segments.value(tab); }
    ThumbnailLoader* Thumbnails() const { return m_thumbnails; }
    size_t TickedCount() const;
    // The folder key of a save for the kind ("Photo", "Video", "Music", "SMSAppttachment", ...).
    static QString FolderKey(qint64 kind);

protected:
    NSRecoryMediaView(qint64 kind, std::vector<MediaCellDelegate::Look> looks, QObject* parent = nullptr);
    void viewDidLoad() override;
    void UpdataUiFinish() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddTo(int tab, const Delivered<NSDeletedFile>& files);
    void TellAllSelect();
    void LayoutTabs();

    std::vector<MediaCellDelegate::Look> m_looks;
    std::vector<Tab> m_tabs;
    QPointer<ThumbnailLoader> m_thumbnails;
    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_segmentBar;
    QList<QPushButton*> m_segments;
    QPointer<QButtonGroup> m_segmentGroup;
    QElapsedTimer m_playOpened;  // a play preview opened less than 2 s ago opens no other
    int m_selectedTab = 0;
    QString m_searchKey;
    bool m_searchShown = false;
};
