// NSRecoryCategoryView: the contract every category view of the results page offers its
// container, and the loading / results surface they all share. The container (NSRecoryView)
// owns its 17 views for the life of the page and calls them on the main thread only; results
// arrive on the main thread too (AddRecoryFile stores them and raises isUpDateUI, the 1.0 s
// refresh timer shows them). A save never reads a view from the save thread: SaveSnapshot
// freezes the ticked records on the main thread and the save thread runs that copy.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QString>
#include <QTimer>
#include <memory>

#include "DelegateLifetime.h"
#include "NSRecoryDataUpdateDelegate.h"
#include "RecoryExport.h"
#include "RecoryResults.h"
#include "ViewController.h"

class NSRecoryCategoryView : public ViewController {
    Q_OBJECT
public:
    // `recoryType` is the data-kind id the view stands for (the attachment view's eType); every
    // message the view sends carries it.
    explicit NSRecoryCategoryView(qint64 recoryType, QObject* parent = nullptr);
    ~NSRecoryCategoryView() override;

    qint64 RecoryType() const { return m_eType; }
    void setDelegate(NSRecoryDataUpdateDelegate* delegate) { m_delegate.Set(delegate); }
    NSRecoryDataUpdateDelegate* delegate() const { return m_delegate.get(); }

    // ---- the contract (main thread) ----
    // Back to the loading state at the start of every scan: results hidden, "ScanLoading" shown,
    // search text empty, selection empty, AllSelectNum 0; a view with a refresh timer starts it.
    // Nothing is reported before new results arrive.
    virtual void StartUpdateUI() = 0;
    // One delivery of this kind's results (a WeChat kind: all accounts so far, the latest wins;
    // the WeChat contacts may come as null after a stop, meaning empty). The view stores them and
    // raises isUpDateUI; it shows them and reports UpdateRecoryFileNum on its next refresh.
    virtual void AddRecoryFile(const RecoryResults& results) = 0;
    // Leaving the page: records and selection dropped, lists reloaded empty.
    virtual void ClearData() = 0;
    // Select every record the view holds, or none; no ViewisAllSelect is sent for these.
    virtual void AllSelect() = 0;
    virtual void ClearSelect() = 0;
    // The show-deleted-only filter (sent to kinds 5 to 13 only); setting it re-applies the search.
    virtual bool GetShowDeleteFile() const { return false; }
    virtual void SetShowDeleteFile(bool showDeleteOnly) {}
    // The search text, never null (empty when none); setting it filters what the view shows.
    virtual QString GetSearchKey() const = 0;
    virtual void SearchKey(const QString& key) = 0;
    // True when at least one record is selected.
    virtual bool isSelectData() const = 0;
    // The frozen copy of what a save writes for this view; null when nothing is selected.
    virtual std::unique_ptr<RecoryExport> SaveSnapshot() const = 0;
    // Every text of the view in the current language (also on an appearance change).
    virtual void UpdateLanguage() = 0;

    // The number of selectable items the view holds in full; wholly selected means the
    // selected count equals it.
    quint64 AllSelectNum() const { return m_AllSelectNum; }
    // True while stored results wait for the next refresh tick.
    bool isUpDateUI() const { return m_isUpDateUI; }
    // What the refresh tick does, at once, for a view shown without the wait: the timer stops,
    // the mark is cleared, UpdataUiFinish. No tick refreshes the view again after it.
    void RefreshNow();

protected:
    // The shared surface: LoadingInfo (a centred text) stands in for RecoryView (where the
    // view builds its results) until results are shown. Subclasses build inside RecoryView()
    // from their viewDidLoad.
    std::unique_ptr<QWidget> loadView() override;
    QLabel* LoadingInfo() const { return m_LoadingInfo.data(); }
    QWidget* RecoryView() const { return m_RecoryView.data(); }
    // LoadingInfo with the localised text of `key` ("ScanLoading", "ScanNotData"), results hidden.
    void ShowLoadingInfo(const QString& key);
    void ShowRecoryView();
    // The key LoadingInfo shows (empty while the results are shown); re-read by UpdateLanguage.
    const QString& LoadingKey() const { return m_loadingKey; }

    // The refresh: StartRefreshTimer starts the repeating 1.0 s timer unless it runs;
    // SetUpDateUI marks stored results; the first tick that finds the mark stops the timer,
    // clears the mark and calls UpdataUiFinish. Views without a timer call UpdataUiFinish after
    // storing (on the main thread already).
    void StartRefreshTimer();
    void StopRefreshTimer();
    void SetUpDateUI() { m_isUpDateUI = true; }
    virtual void UpdataUiFinish() {}

    void setAllSelectNum(quint64 num) { m_AllSelectNum = num; }
    // UpdateRecoryFileNum / ViewisAllSelect to the delegate, with this view's kind.
    void ReportRecoryFileNum(quint64 num);
    void ReportAllSelect(bool isSelect);

private:
    void RefreshTick();

    qint64 m_eType;
    DelegateRef<NSRecoryDataUpdateDelegate> m_delegate;
    quint64 m_AllSelectNum = 0;
    bool m_isUpDateUI = false;
    QTimer m_UpdateUiTime;
    QString m_loadingKey;
    QPointer<QLabel> m_LoadingInfo;
    QPointer<QWidget> m_RecoryView;
    QPointer<QStackedLayout> m_stack;
};
