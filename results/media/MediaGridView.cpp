/*
 * Lays out a MediaDayModel as a scrolling grid in which each day is a header followed by rows of
 * cells, drawn by the delegate. Relayout stores the content y of each header in m_top; painting,
 * hit tests and scrolling work from that table, so it must be rebuilt after a model reset or a
 * change of width. Subtracting the scroll bar's value turns content coordinates into viewport
 * ones. Clicks are resolved by indexAt and leave as signals, so the receiver, not the view,
 * changes the ticks.
 */
#include "MediaGridView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "NSLanguage.h"

MediaGridView::MediaGridView(MediaCellDelegate::Look look, ThumbnailLoader* thumbnails, QWidget* parent)
    : QAbstractItemView(parent), m_delegate(new MediaCellDelegate(look, thumbnails, this)), m_thumbnails(thumbnails) {
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // With static contents Qt would repaint just the newly exposed strip on a resize, but here a
    // new width can move the cells.
    viewport()->setAttribute(Qt::WA_StaticContents, false);
    if (m_thumbnails) {
        connect(m_thumbnails, &ThumbnailLoader::Ready, this, &MediaGridView::RepaintCellsOf);
    }
}

void MediaGridView::setModel(QAbstractItemModel* model) {
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    // A model of another type casts to null, and the grid then lays out as empty.
    m_model = qobject_cast<MediaDayModel*>(model);
    QAbstractItemView::setModel(model);
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelReset, this, &MediaGridView::Relayout);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &MediaGridView::Relayout);
    }
    Relayout();
}

bool MediaGridView::RightToLeft() const { return NSLanguage::shareInstance().Direction() == 1; }

int MediaGridView::Columns() const {
    const int cell = m_delegate->ItemSize().width() + kSpacing;
    // The last column needs no spacing after it, so one spacing is added back before dividing.
    // With items 100 wide, spacing 10 and margins 20, a viewport of 360 gives (360 - 40 + 10) /
    // 110 = 3 columns. At least 1 is kept, since RowsOf and the cell positions divide by this
    // number.
    return std::max(1, (viewport()->width() - 2 * kMargin + kSpacing) / cell);
}

int MediaGridView::RowsOf(int day) const {
    const int n = int(m_model->DayFiles(day).size());
    const int cols = Columns();
    // Rounds up so that a partly filled row counts: 7 files in 3 columns take (7 + 2) / 3 = 3
    // rows.
    return (n + cols - 1) / cols;
}

int MediaGridView::SectionHeight(int day) const {
    return MediaCellDelegate::kHeaderHeight + RowsOf(day) * (m_delegate->ItemSize().height() + kSpacing);
}

void MediaGridView::Relayout() {
    m_top.clear();
    int y = 0;
    if (m_model) {
        m_top.reserve(size_t(m_model->DayCount()));
        for (int d = 0; d < m_model->DayCount(); ++d) {
            m_top.push_back(y);
            y += SectionHeight(d);
        }
    }
    m_contentHeight = y + kMargin;
    // The scroll range is derived from m_contentHeight, so this has to follow the loop above.
    updateGeometries();
    viewport()->update();
}

void MediaGridView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void MediaGridView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    // The width decides the number of columns, and with it the height of each section and the tops
    // of the days after it.
    Relayout();
}

int MediaGridView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect MediaGridView::Mirror(const QRect& r) const {
    if (!RightToLeft()) return r;
    // In a viewport 400 wide, a cell at x 20 with width 100 moves to 400 - 20 - 100 = 280, which
    // leaves the same 20 at the right edge.
    return QRect(viewport()->width() - r.x() - r.width(), r.y(), r.width(), r.height());
}

QRect MediaGridView::HeaderRect(int day) const {
    // The margins are equal on both sides, so a header needs no mirroring.
    return QRect(kMargin, m_top[size_t(day)], viewport()->width() - 2 * kMargin, MediaCellDelegate::kHeaderHeight);
}

QRect MediaGridView::CellRect(int day, int item) const {
    const QSize size = m_delegate->ItemSize();
    const int cols = Columns();
    const int x = kMargin + (item % cols) * (size.width() + kSpacing);
    const int y = m_top[size_t(day)] + MediaCellDelegate::kHeaderHeight + (item / cols) * (size.height() + kSpacing);
    return Mirror(QRect(x, y, size.width(), size.height()));
}

QRect MediaGridView::visualRect(const QModelIndex& index) const {
    // While the model's day count and m_top disagree, as between a reset and the Relayout that
    // follows it, there is no valid position to give.
    if (!m_model || !index.isValid() || m_top.size() != size_t(m_model->DayCount())) return {};
    const QPoint scroll(0, -verticalOffset());
    if (!index.parent().isValid()) return index.row() < int(m_top.size()) ? HeaderRect(index.row()).translated(scroll) : QRect();
    const int day = index.parent().row();
    if (day >= int(m_top.size())) return {};
    return CellRect(day, index.row()).translated(scroll);
}

void MediaGridView::scrollTo(const QModelIndex& index, ScrollHint) {
    const QRect r = visualRect(index);
    if (r.isNull()) return;
    // The rectangle is relative to the viewport, so a negative top is exactly the distance to
    // scroll back.
    if (r.top() < 0)
        verticalScrollBar()->setValue(verticalOffset() + r.top());
    else if (r.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + r.bottom() - viewport()->height() + 1);
}

int MediaGridView::FirstSectionAt(int y) const {
    const auto it = std::upper_bound(m_top.begin(), m_top.end(), y);
    // The day wanted is the last one whose top is at or above y. With tops 0, 300 and 700, y 300
    // finds 700 as the first greater top and steps back to day 1, while y 299 gives day 0.
    return it == m_top.begin() ? 0 : int(it - m_top.begin()) - 1;
}

QModelIndex MediaGridView::indexAt(const QPoint& point) const {
    if (!m_model || m_top.empty()) return {};
    const int y = point.y() + verticalOffset();
    const int day = FirstSectionAt(y);
    if (day >= m_model->DayCount()) return {};
    const QModelIndex dayIndex = m_model->index(day, 0);
    if (y < m_top[size_t(day)] + MediaCellDelegate::kHeaderHeight) {
        return HeaderRect(day).contains(QPoint(point.x(), y)) ? dayIndex : QModelIndex();
    }
    const QSize size = m_delegate->ItemSize();
    const int inSection = y - m_top[size_t(day)] - MediaCellDelegate::kHeaderHeight;
    const int row = inSection / (size.height() + kSpacing);
    // Hit testing runs in left-to-right coordinates, so the point is mirrored as Mirror does with
    // cells. The - 1 is for pixels counted from 0: in a width of 400, pixel 379 becomes 20.
    const int x = RightToLeft() ? viewport()->width() - 1 - point.x() : point.x();
    const int col = (x - kMargin) / (size.width() + kSpacing);
    // Division truncates towards zero, so a point in the margin could pass for column 0 without
    // the first test.
    if (x < kMargin || col >= Columns()) return {};
    const int item = row * Columns() + col;
    if (item >= int(m_model->DayFiles(day).size())) return {};
    const QModelIndex index = m_model->index(item, 0, dayIndex);
    // Row and column include the spacing after a cell; this last test rejects a point that falls
    // in the gap.
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void MediaGridView::ForEachVisibleCell(const std::function<void(const FileDataPtr&, const QRect&)>& visit) const {
    if (!m_model || m_top.empty()) return;
    const int top = verticalOffset();
    const int bottom = top + viewport()->height();
    const QSize size = m_delegate->ItemSize();
    const int cols = Columns();
    for (int day = FirstSectionAt(top); day < m_model->DayCount() && m_top[size_t(day)] < bottom; ++day) {
        const FileDataList& list = m_model->DayFiles(day);
        const int itemsTop = m_top[size_t(day)] + MediaCellDelegate::kHeaderHeight;
        const int rowHeight = size.height() + kSpacing;
        // Skips the rows scrolled off above. With rows 110 apart, items starting at 780 and the
        // view at 1000, the first row is 220 / 110 = 2. While the header is still in view the
        // difference is zero or negative, and max keeps row 0.
        const int firstRow = std::max(0, (top - itemsTop) / rowHeight);
        for (int i = firstRow * cols; i < int(list.size()); ++i) {
            const int y = itemsTop + (i / cols) * rowHeight;
            if (y >= bottom) break;
            // The first row may have just its trailing spacing left in view; its cells are not
            // visible and are passed over.
            if (y + size.height() <= top) continue;
            visit(list[size_t(i)], CellRect(day, i).translated(0, -top));
        }
    }
}

FileDataList MediaGridView::VisibleFiles() const {
    FileDataList files;
    ForEachVisibleCell([&files](const FileDataPtr& file, const QRect&) { files.push_back(file); });
    return files;
}

void MediaGridView::RepaintCellsOf(const QString& key) {
    ForEachVisibleCell([this, &key](const FileDataPtr& file, const QRect& cell) {
        // The loader reports a key, not an index, so visible cells are compared by it; a file
        // scrolled out of view needs no repaint here.
        if (file->StoreKey() == key) viewport()->update(cell);
    });
}

void MediaGridView::paintEvent(QPaintEvent* event) {
    if (!m_model) return;
    QPainter painter(viewport());
    const int top = verticalOffset();
    const int bottom = top + viewport()->height();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.widget = this;
    const QSize size = m_delegate->ItemSize();
    const int cols = Columns();
    const int rowHeight = size.height() + kSpacing;
    const QPoint scroll(0, -top);
    for (int day = FirstSectionAt(top); day < m_model->DayCount() && m_top[size_t(day)] < bottom; ++day) {
        const QModelIndex dayIndex = m_model->index(day, 0);
        option.rect = HeaderRect(day).translated(scroll);
        // A repaint may cover a single cell, so whatever lies outside the event's rectangle is
        // skipped.
        if (option.rect.intersects(event->rect())) m_delegate->paint(&painter, option, dayIndex);
        const int count = int(m_model->DayFiles(day).size());
        const int itemsTop = m_top[size_t(day)] + MediaCellDelegate::kHeaderHeight;
        const int firstRow = std::max(0, (top - itemsTop) / rowHeight);
        for (int i = firstRow * cols; i < count; ++i) {
            const QRect cell = CellRect(day, i);
            if (cell.top() >= bottom) break;
            option.rect = cell.translated(scroll);
            if (option.rect.intersects(event->rect())) m_delegate->paint(&painter, option, m_model->index(i, 0, dayIndex));
        }
    }
    // The whole visible list is handed over even after a partial repaint, so the loader's wanted
    // set follows scrolling and searching.
    if (m_thumbnails && m_delegate->CellLook() == MediaCellDelegate::Look::Photo) m_thumbnails->SetWanted(VisibleFiles());
}

void MediaGridView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    event->accept();
}

void MediaGridView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex pressed = m_pressed;
    // Cleared before the checks, so a release that is rejected leaves no press behind for a later
    // one.
    m_pressed = {};
    if (event->button() != Qt::LeftButton || !pressed.isValid()) return;
    // A press dragged to another cell or header is not a click.
    if (indexAt(event->position().toPoint()) != pressed) return;
    ClickAt(event->position().toPoint());
}

void MediaGridView::ClickAt(const QPoint& point) {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !m_model) return;
    const QRect rect = visualRect(index);
    const bool rtl = RightToLeft();
    if (!index.parent().isValid()) {
        const QString title = index.data(Qt::DisplayRole).toString();
        QFont font = this->font();
        font.setPixelSize(13);
        const QRect box = MediaCellDelegate::HeaderBoxRect(rect, rtl);
        const QRect day = MediaCellDelegate::HeaderTitleRect(rect, rtl, MediaCellDelegate::HeaderTitleWidth(title, font));
        // The rest of the header strip does not react. The signal carries the state asked for, the
        // opposite of the present one.
        if (box.contains(point) || day.contains(point))
            emit HeaderClicked(index.data(MediaDayModel::DayKeyRole).toString(), !index.data(MediaDayModel::TickedRole).toBool());
        return;
    }
    const NSFileData* file = m_model->File(index);
    // The name ticks the file and the picture opens it; the name is tested first, and a click
    // elsewhere in the cell does nothing.
    if (m_delegate->NameRect(rect, rtl).contains(point)) {
        emit TickClicked(file, !m_model->isTicked(file));
    } else if (m_delegate->ImageRect(rect, rtl).contains(point)) {
        emit ItemActivated(file);
    }
}
