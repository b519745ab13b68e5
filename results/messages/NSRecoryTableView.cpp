/*
 * Keeps a record model, a filter proxy over it and a table in step. Two kinds of row number run
 * through it: shown rows, which the table sends, and model rows, which ticks, detail and exports
 * use; SourceRow turns the first into the second. A refresh runs from StartUpdateUI through
 * RecordsStored to UpdataUiFinish, which resets the filters, the counts and the column widths. The
 * header box is a state of its own, set or re-evaluated separately from the ticks. Table and
 * header are null until viewDidLoad, hence the bare view() calls that open several methods.
 */
#include "NSRecoryTableView.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QHeaderView>
#include <QMouseEvent>

#include "Appearance.h"
#include "ColumnWidths.h"
#include "NSLanguage.h"
#include "RecordCellDelegate.h"
#include "SearchText.h"

namespace {
constexpr int kRowHeight = 24;
constexpr int kSelectColumnWidth = 28;
constexpr int kCellPadding = ColumnWidths::kTextPadding;  // around a cell's text
const QColor kTableLight(236, 236, 236);
const QColor kTableDark(33, 34, 35);
}  // namespace

NSRecoryTableView::NSRecoryTableView(qint64 kind, Rules rules, QObject* parent)
    : NSRecoryCategoryView(kind, parent), m_rules(rules) {
    m_proxy = new RecordFilterProxy(this);
}

NSRecoryTableView::~NSRecoryTableView() = default;

bool NSRecoryTableView::RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }

void NSRecoryTableView::SetModel(RecordTableModel* model) {
    m_model = model;
    m_proxy->setSourceModel(model);
}

void NSRecoryTableView::viewDidLoad() {
    QWidget* box = RecoryView();
    m_table = new TableViewEvent(box);
    m_header = new TableHeadrView(m_table);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_proxy);
    // setItemDelegate takes no ownership; the table as parent deletes the delegate.
    m_delegate = new RecordCellDelegate(m_table);
    m_table->setItemDelegate(m_delegate);
    // Arrow keys come back through this as SelectRowEvent.
    m_table->setEventdelegate(this);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setStretchLastSection(true);
    m_header->setIsSelect(false);
    // Needs the header and the model in place: a header has no sections to size before the table
    // has a model. The call is virtual, so a derived view's widths are applied here as well.
    SetColumnWidths();
    FitColumns();

    connect(m_header, &QHeaderView::sectionClicked, this, &NSRecoryTableView::HeaderClicked);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click on the tick column switches the tick and leaves the detail as it is.
        if (index.column() == RecordTableModel::kSelectColumn) {
            TickRow(index.row(), !index.data(RecordTableModel::TickedRole).toBool());
            return;
        }
        SelectClickEvent(index.row());
    });
    // A click beside the rows hides the detail (clicked() is not sent there).
    m_table->viewport()->installEventFilter(this);  // and the columns fit its width
    view()->installEventFilter(this);
    ApplyTableColours(m_table);
}

bool NSRecoryTableView::eventFilter(QObject* watched, QEvent* event) {
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_table->indexAt(mouse->position().toPoint()).isValid()) SelectClickEvent(-1);
    }
    // RefreshUI gives the table its new geometry; the viewport resize that follows from it then
    // fits the columns.
    if (watched == view() && event->type() == QEvent::Resize) RefreshUI();
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize) FitColumns();
    return NSRecoryCategoryView::eventFilter(watched, event);
}

void NSRecoryTableView::SetColumnWidths() {
    m_header->setSectionResizeMode(RecordTableModel::kSelectColumn, QHeaderView::Fixed);
    m_header->resizeSection(RecordTableModel::kSelectColumn, kSelectColumnWidth);
}

void NSRecoryTableView::SetPreferredWidths(std::vector<ColumnWidth> widths) {
    m_preferredWidths = std::move(widths);
    FitColumns();
}

void NSRecoryTableView::MeasureContent() {
    // Cleared before the check, so widths of earlier records are not used again; FitColumns takes
    // a missing entry as 0.
    m_contentWidths.clear();
    if (!m_table) return;
    const QFontMetrics metrics(m_table->font());
    for (size_t i = 0; i < m_preferredWidths.size(); ++i)
        m_contentWidths.push_back(ColumnWidths::ContentWidth(*m_model, int(i) + 1, metrics));
}

void NSRecoryTableView::FitColumns() {
    // Also reached from SetPreferredWidths in a view's constructor, when there is no table yet;
    // viewDidLoad calls it again.
    if (!m_table || m_preferredWidths.empty()) return;
    const QFontMetrics metrics(m_table->font());
    const QFontMetrics captions(m_header->font());
    std::vector<ColumnWidths::Column> columns;
    for (size_t i = 0; i < m_preferredWidths.size(); ++i) {
        const ColumnWidth& c = m_preferredWidths[i];
        // The least width starts from the sample text, so a time or a number is not cut when the
        // table gets narrow.
        int text = c.fitText.isEmpty() ? 0 : metrics.horizontalAdvance(c.fitText) + kCellPadding;
        if (!c.fitKey.isEmpty()) text = std::max(text, metrics.horizontalAdvance(Localized(c.fitKey)) + kCellPadding);
        const int least = std::max(c.minimum, text);
        // What its texts and its caption need, at least what the view prefers for it.
        const QString caption = m_model->headerData(int(i) + 1, Qt::Horizontal, Qt::DisplayRole).toString();
        const int content = std::max(i < m_contentWidths.size() ? m_contentWidths[i] : 0,
                                     captions.horizontalAdvance(caption) + 2 * TableHeadrView::kCaptionPadding);
        // The pair is the least and the wanted width. With preferred 100, minimum 48, no sample
        // text and content of 130 it is 48 and 130; with content of 60 it is 48 and 100.
        columns.push_back({least, std::max({c.preferred, least, content})});
    }
    // The tick column is fixed and takes no part in the sharing: a viewport of 628 leaves 600 for
    // the text columns.
    const std::vector<int> widths = ColumnWidths::Share(columns, m_table->viewport()->width() - kSelectColumnWidth);
    // The last column stretches over what is left (resized too where it does not stretch).
    const size_t sized = m_header->stretchLastSection() ? widths.size() - 1 : widths.size();
    for (size_t i = 0; i < sized; ++i) m_header->resizeSection(int(i) + 1, widths[i]);
}

void NSRecoryTableView::RefreshUI() {
    if (m_table) m_table->setGeometry(ResultsBox());
}

// ---- the refresh ----

void NSRecoryTableView::StartUpdateUI() {
    view();
    // The old total goes together with the old ticks; UpdataUiFinish sets the new one.
    setAllSelectNum(0);
    m_model->ClearTicks();
    m_header->setIsSelect(false);
    ShowLoadingInfo(QStringLiteral("ScanLoading"));
    m_searchKey.clear();
    StartRefreshTimer();
}

void NSRecoryTableView::RecordsStored() {
    view();
    // The detail row is a number in the old list and would point at another record in the new one.
    SetDetailRow(-1);
    SetUpDateUI();
}

void NSRecoryTableView::UpdataUiFinish() {
    // The filters go first, so that ReevaluateHeader below judges the box against the full new
    // list.
    m_proxy->SetShowDeleteOnly(false);
    m_proxy->SetLowerKey({});
    m_searchKey.clear();
    SetDetailRow(-1);
    // The total for select-all counts records, whereas ReportedCount may count something else,
    // such as messages.
    setAllSelectNum(quint64(m_model->RecordCount()));
    MeasureContent();  // the columns take the widths the new records need
    FitColumns();
    ReportRecoryFileNum(ReportedCount());
    ReevaluateHeader();
    if (m_model->RecordCount() > 0)
        ShowRecoryView();
    else
        ShowLoadingInfo(QStringLiteral("ScanNotData"));
}

void NSRecoryTableView::ClearData() {
    view();
    // The detail is hidden while its record still exists; only then are the records dropped.
    SetDetailRow(-1);
    m_header->setIsSelect(false);
    ClearRecords();
}

// ---- filter and search ----

void NSRecoryTableView::SetShowDeleteFile(bool showDeleteOnly) {
    view();
    // The detail's record may drop out of the shown list, so the pane is emptied before the filter
    // changes.
    SetDetailRow(-1);
    m_proxy->SetShowDeleteOnly(showDeleteOnly);  // an active search is re-run over the new source
    ReevaluateHeader();
}

void NSRecoryTableView::SearchKey(const QString& key) {
    view();
    m_searchKey = key.toLower();
    const QByteArray lower = SearchText::LowerKey(key);
    // An empty key with no search running changes nothing, so the detail stays open. An empty key
    // that ends a search goes on, to bring back the hidden rows.
    if (lower.isEmpty() && !isSearchKey()) return;
    SetDetailRow(-1);
    m_proxy->SetLowerKey(lower);
    ReevaluateHeader();
}

// ---- ticks ----

void NSRecoryTableView::TickRow(int shownRow, bool on) {
    const int row = m_proxy->SourceRow(shownRow);
    if (row < 0) return;
    // Views that tick by a text tick and untick every shown record of that text together;
    // records of that text that the filter or search hides keep their state.
    std::vector<int> together = m_model->TickTogether(row);
    std::erase_if(together, [this](int r) { return !m_proxy->isShown(r); });
    if (on) {
        bool changed = false;
        // Tick stands before the || so that it runs for each row; the other way round, the first
        // change would skip the remaining ones.
        for (int r : together) changed = m_model->Tick(r) || changed;
        // Nothing was newly ticked, so the box and the container's state still hold.
        if (!changed) return;
        ReevaluateHeader();
    } else {
        for (int r : together) m_model->Untick(r);
        // A shown record has just lost its tick, so the box can go off without looking at the
        // other rows.
        m_header->setIsSelect(false);
    }
    TellDelegate();
}

void NSRecoryTableView::HeaderClicked(int column) {
    if (column != RecordTableModel::kSelectColumn) return;
    const bool on = !m_header->isSelect();
    // Uses the state the box is about to take; the box itself is switched afterwards.
    SelectShown(on);
    m_header->setIsSelect(on);
    TellDelegate();
}

void NSRecoryTableView::AllSelectEvent(bool on) {
    SelectShown(on);
    TellDelegate();
}

void NSRecoryTableView::SelectShown(bool on) {
    const std::vector<int> shown = m_proxy->ShownRows();
    // The two rules handled here keep hidden ticks when switching on; they differ only in what
    // switching off removes.
    if (m_rules.headerClick != HeaderClickRule::ReplaceWithShown) {
        if (!on) {
            if (m_rules.headerClick == HeaderClickRule::KeepHidden) {
                m_model->ClearTicks();
            } else {
                std::vector<int> rows = m_model->TickedRows();
                std::erase_if(rows, [&](int r) { return std::find(shown.begin(), shown.end(), r) != shown.end(); });
                m_model->SetTicked(rows);
            }
            return;
        }
        std::vector<int> rows = m_model->TickedRows();
        // Shown rows are taken out first and then appended, so none is listed twice and hidden
        // ticks keep their order. Ticked 5, 2, 7 with 2, 3 shown gives 5, 7, 2, 3, which is also
        // the order a partial save uses.
        std::erase_if(rows, [&](int r) { return std::find(shown.begin(), shown.end(), r) != shown.end(); });
        rows.insert(rows.end(), shown.begin(), shown.end());
        m_model->SetTicked(rows);
        return;
    }
    // Ticks on hidden rows are dropped here even when switching on: ticked 5 with 2, 3 shown gives
    // 2, 3.
    m_model->SetTicked(on ? shown : std::vector<int>{});
}

void NSRecoryTableView::AllSelect() {
    view();
    // FullList passes over the filter and the search, so hidden records are ticked as well.
    if (m_rules.allSelect == AllSelectScope::ShownList) {
        m_model->SetTicked(m_proxy->ShownRows());
    } else {
        std::vector<int> all(size_t(m_model->RecordCount()));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        m_model->SetTicked(all);
    }
    m_header->setIsSelect(true);
}

void NSRecoryTableView::ClearSelect() {
    view();
    m_model->ClearTicks();
    m_header->setIsSelect(false);
}

void NSRecoryTableView::ReevaluateHeader() {
    const int shown = m_proxy->rowCount();
    bool on;
    // Without ticks the answer depends on the rule alone: a view that sets emptyShownIsAllSelected
    // gets the box on for an empty shown list, the others get it off.
    if (m_model->TickedCount() == 0) {
        on = m_rules.emptyShownIsAllSelected && shown == 0;
    } else {
        // Stops at the first shown row without a tick. With ticks on hidden records only and no
        // shown rows, the loop does not run and the box is on.
        on = true;
        for (int r = 0; r < shown && on; ++r) on = m_model->isRecordTicked(m_proxy->SourceRow(r));
    }
    m_header->setIsSelect(on);
}

bool NSRecoryTableView::isWholeListChosen() const {
    // Compares with the total the last refresh set, not with the rows shown, so a filtered list
    // with all its rows ticked does not count as whole.
    if (m_model->TickedCount() > 0) return quint64(m_model->TickedCount()) == AllSelectNum();
    return m_model->RecordCount() == 0 && m_header->isSelect();
}

void NSRecoryTableView::TellDelegate() { ReportAllSelect(quint64(m_model->TickedCount()) == AllSelectNum()); }

std::unique_ptr<RecoryExport> NSRecoryTableView::SaveSnapshot() const {
    // Null tells the caller that there is nothing to save.
    if (m_model->TickedCount() == 0) return nullptr;
    // Everything ticked: the full list in its own order; else the ticked records in ticking order.
    if (quint64(m_model->TickedCount()) == AllSelectNum()) {
        std::vector<int> all(size_t(m_model->RecordCount()));
        for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        return MakeExport(all);
    }
    return MakeExport(m_model->TickedRows());
}

// ---- detail ----

void NSRecoryTableView::SelectRowEvent(qint64 shownRow) {
    const int row = m_proxy->SourceRow(int(shownRow));
    // A row that cannot be mapped leaves the present detail in place, unlike a click beside the
    // rows, which hides it.
    if (row >= 0) SetDetailRow(row);
}

void NSRecoryTableView::SelectClickEvent(int shownRow) { SetDetailRow(m_proxy->SourceRow(shownRow)); }

// Both the stored row and the pane change here, so DetailRow() matches what ShowDetail was last
// given.
void NSRecoryTableView::SetDetailRow(int row) {
    m_detailRow = row;
    ShowDetail(row);
}

// ---- texts and colours ----

void NSRecoryTableView::UpdateLanguage() {
    view();
    // Shows the same key again so that its text is fetched in the new language.
    if (!LoadingKey().isEmpty()) ShowLoadingInfo(LoadingKey());
    emit m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
    // The table reads in the language's direction: tick column first on the reading side,
    // columns in reading order, texts and headers aligned to the reading side.
    m_table->setLayoutDirection(RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute stops Qt from mirroring the side: in a right-to-left layout a plain AlignRight
    // would end up at the left.
    m_header->setDefaultAlignment((RightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    ApplyTableColours(m_table);
    MeasureContent();  // texts of another language may want other widths
    FitColumns();
    UpdateTexts();
    RefreshUI();
}

void NSRecoryTableView::ApplyTableColours(QAbstractItemView* view) {
    QPalette p = view->palette();
    const bool light = Appearance::IsLight(view);
    const QColor back = light ? kTableLight : kTableDark;
    p.setColor(QPalette::Base, back);
    // The same colour as Base, so alternating rows would show no stripes.
    p.setColor(QPalette::AlternateBase, back);
    p.setColor(QPalette::Window, back);
    view->setPalette(p);
    view->viewport()->update();
}
