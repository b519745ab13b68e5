// MediaGridView: the one grid of every media view: the days of a MediaDayModel, each as a full
// width header followed by its files in rows of equal cells, painted by MediaCellDelegate. Only
// what lies on screen is laid out and painted (section tops are kept, cells are computed), and
// the photos on screen are what the thumbnail loader is asked for. Clicks on a header's box or
// day, on an item's tick box or name, and on an item's picture are reported as signals. Columns
// run from the right in right-to-left languages. Main thread only.
#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <functional>
#include <vector>

#include "MediaCellDelegate.h"
#include "MediaDayModel.h"

class MediaGridView : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kMargin = 10;
    static constexpr int kSpacing = 10;

    MediaGridView(MediaCellDelegate::Look look, ThumbnailLoader* thumbnails, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    MediaDayModel* DayModel() const { return m_model; }
    MediaCellDelegate* CellDelegate() const { return m_delegate; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    int Columns() const;
    int ContentHeight() const { return m_contentHeight; }
    // The files whose cells touch the viewport now, in drawing order.
    FileDataList VisibleFiles() const;

    // Acts as a click at a point of the viewport would (tests and tools).
    void ClickAt(const QPoint& point);

signals:
    void HeaderClicked(const QString& dayKey, bool on);
    void TickClicked(const NSFileData* file, bool on);
    void ItemActivated(const NSFileData* file);

protected:
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    // Calls `visit` with each file whose cell touches the viewport, and that cell in viewport
    // coordinates, in drawing order.
    void ForEachVisibleCell(const std::function<void(const FileDataPtr&, const QRect&)>& visit) const;
    // Repaints the cells on screen of the file stored under `key` (its thumbnail arrived): only
    // those, so that thumbnails arriving one by one do not repaint the whole screen each.
    void RepaintCellsOf(const QString& key);
    void Relayout();
    int SectionHeight(int day) const;
    int RowsOf(int day) const;
    // The cell of file `item` of section `day`, in content coordinates (before scrolling).
    QRect CellRect(int day, int item) const;
    QRect HeaderRect(int day) const;
    int FirstSectionAt(int y) const;
    bool RightToLeft() const;
    QRect Mirror(const QRect& r) const;

    QPointer<MediaDayModel> m_model;
    MediaCellDelegate* m_delegate;
    QPointer<ThumbnailLoader> m_thumbnails;
    std::vector<int> m_top;  // content y of each day section
    int m_contentHeight = 0;
    QModelIndex m_pressed;
};
