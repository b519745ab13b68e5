// NSRecoryTableView: the shared base of the table result views (messages, call history,
// contacts, and the calendar, reminders, notes, bookmarks and chat views to come). It owns the
// record model, the filter proxy (show-deleted, search) and the table with its select-all
// header, and carries out the whole category-view contract: refresh on the timer, counts, ticks
// in ticking order, the header box, save snapshots. A view supplies its model, its rules (what
// the container's select-all takes, what a header click keeps), its export, and optionally a
// detail pane and a layout. Main thread only; the snapshot it makes is what the save thread reads.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "NSRecoryCategoryView.h"
#include "RecordFilterProxy.h"
#include "RecordTableModel.h"
#include "TableHeadrView.h"
#include "TableViewEvent.h"

class RecordCellDelegate;

class NSRecoryTableView : public NSRecoryCategoryView, public TableViewEventDelegate {
    Q_OBJECT
public:
    // What the container's select-all ticks.
    enum class AllSelectScope { FullList, ShownList };
    // What a click on the header box (and the view's select-all action) does.
    enum class HeaderClickRule {
        ReplaceWithShown,  // the selection becomes the shown records (or nothing)
        KeepHidden,        // on adds the shown records to what is ticked; off unticks everything
        ShownOnly,         // on adds the shown records to what is ticked; off unticks the shown ones
    };
    struct Rules {
        AllSelectScope allSelect = AllSelectScope::FullList;
        HeaderClickRule headerClick = HeaderClickRule::ReplaceWithShown;
        // The header box is on for an empty shown list even when nothing is ticked.
        bool emptyShownIsAllSelected = false;
    };

    NSRecoryTableView(qint64 kind, Rules rules, QObject* parent = nullptr);
    ~NSRecoryTableView() override;

    // ---- the category-view contract ----
    void StartUpdateUI() override;
    void ClearData() override;
    void AllSelect() override;
    void ClearSelect() override;
    bool GetShowDeleteFile() const override { return m_proxy->ShowDeleteOnly(); }
    void SetShowDeleteFile(bool showDeleteOnly) override;
    QString GetSearchKey() const override { return m_searchKey; }
    void SearchKey(const QString& key) override;
    bool isSelectData() const override { return m_model->TickedCount() > 0; }
    std::unique_ptr<RecoryExport> SaveSnapshot() const override;
    void UpdateLanguage() override;

    // ---- what the table's controls send ----
    // The tick box of a shown row was switched.
    void TickRow(int shownRow, bool on);
    // A click on a column header; only the tick column's header acts.
    void HeaderClicked(int column);
    // The view's own select-all action, with the sender's state.
    void AllSelectEvent(bool on);
    // Arrow keys moved the selected row (shows its detail); a click on a row, -1 beside the rows.
    void SelectRowEvent(qint64 shownRow) override;
    void SelectClickEvent(int shownRow);

    // ---- for tests and tools ----
    RecordTableModel* Model() const { return m_model; }
    RecordFilterProxy* Proxy() const { return m_proxy; }
    TableViewEvent* Table() const { return m_table; }
    TableHeadrView* TableHeadr() const { return m_header; }
    bool isSearchKey() const { return !m_proxy->LowerKey().isEmpty(); }
    // The model row whose detail is on show, -1 when none.
    int DetailRow() const { return m_detailRow; }

protected:
    // The view's model, parented to the view; called once from the constructor of the view.
    void SetModel(RecordTableModel* model);
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // After the view's AddRecoryFile replaced the model's records: the next timer tick shows them.
    void RecordsStored();
    void UpdataUiFinish() override;

    // Drops the view's records (the model reset drops the ticks too).
    virtual void ClearRecords() = 0;
    // The count reported to the container; the number of records unless the view counts otherwise.
    virtual quint64 ReportedCount() const { return quint64(m_model->RecordCount()); }
    // The frozen export of these model rows, in this order.
    virtual std::unique_ptr<RecoryExport> MakeExport(const std::vector<int>& rows) const = 0;
    // Shows the detail of a model row; -1 hides it. Views without a pane ignore it.
    virtual void ShowDetail(int row) {}
    // Texts of the view beyond the table (captions of a pane).
    virtual void UpdateTexts() {}
    // Places the table (and a pane) in RecoryView() for its size and the writing direction; the
    // default lets the table fill it.
    virtual void RefreshUI();
    // The area RecoryView() covers (the whole view), valid before the results are first shown.
    QRect ResultsBox() { return view()->rect(); }
    // The table's column widths, set once when the view loads.
    virtual void SetColumnWidths();
    // What a text column wants: its width, and the least it may shrink to (a time or a number
    // never gets narrower than its sample text in the table's font).
    struct ColumnWidth {
        ColumnWidth(int preferredWidth = 0, int minimumWidth = 48, QString text = {}, QString key = {})
            : preferred(preferredWidth), minimum(minimumWidth), fitText(std::move(text)), fitKey(std::move(key)) {}
        int preferred;    // 0: as wide as the sample text
        int minimum;
        QString fitText;  // when given, the column keeps room for this text
        QString fitKey;   // when given, and for the text of this localised key
    };
    // Sample texts of the time columns (digits are equally wide in the table's fonts).
    static constexpr const char* kMinutesSample = "0000-00-00 00:00";
    static constexpr const char* kSecondsSample = "0000-00-00 00:00:00";
    // The widths of the text columns from column 1 on: each wants its widest text and its caption,
    // at least `preferred`; the last one takes what is left beyond. A table narrower than they add
    // up to gives the narrow ones what they want and the wide ones an equal share of the rest, none
    // below its minimum, so every column stays in view and a text is cut only where no other
    // column has room. A view gives them once, from its constructor.
    void SetPreferredWidths(std::vector<ColumnWidth> widths);

    static bool RightToLeft();
    // The header box against the shown list.
    void ReevaluateHeader();
    // Whether the whole list is chosen: every record ticked, or the box switched on while the
    // list was still empty. A kind delivered more than once keeps this choice for the new list.
    bool isWholeListChosen() const;
    // Whether everything is ticked, to the container.
    void TellDelegate();
    // The table background of the appearance in use, for the table and any list beside it.
    static void ApplyTableColours(QAbstractItemView* view);

private:
    void SetDetailRow(int row);
    void MeasureContent();  // the widest text of each sized column, for FitColumns
    void FitColumns();
    void SelectShown(bool on);

    Rules m_rules;
    QPointer<RecordTableModel> m_model;
    QPointer<RecordFilterProxy> m_proxy;
    QPointer<TableViewEvent> m_table;
    QPointer<TableHeadrView> m_header;
    QPointer<RecordCellDelegate> m_delegate;
    QString m_searchKey;  // lower-cased, as the container reads it back
    int m_detailRow = -1;
    std::vector<ColumnWidth> m_preferredWidths;  // of columns 1 .. n-1
    std::vector<int> m_contentWidths;            // their widest texts, as m_preferredWidths
};
