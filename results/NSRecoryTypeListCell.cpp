/*
 * Draws a sidebar row by hand and turns clicks on its check box into delegate calls. CellLayout is
 * the single source of geometry: painting, the tooltip test and the click test go through it, so
 * what is seen and what can be clicked stay together. ShownLabel likewise serves both paint and
 * helpEvent, so the tooltip appears exactly when the drawn text differs from the whole label. The
 * cell keeps no state of a row; it reads the model's roles afresh and leaves changing the check
 * state to the delegate.
 */
#include "NSRecoryTypeListCell.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "Appearance.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "RecoryTypeListModel.h"
#include "WritingDirection.h"
#include "ZLImage.h"

namespace {
// Sizes and distances in the row's own coordinates. The two box positions differ by 20, which is
// the indent of a kind row under its head.
constexpr double kBox = 16;
constexpr double kIcon = 20;
constexpr double kLabelWidth = 200;
constexpr double kLabelHeight = 16;
constexpr double kHeadBoxX = 8;
constexpr double kKindBoxX = 28;
constexpr double kGap = 5;
constexpr int kFontPixels = 13;

// A bottom-up frame of the design turned into a top-down rectangle of a row kRowHeight high.
QRectF TopDown(double x, double y, double w, double h) {
    // With a row height of 24, a box at y 4 and 16 high lands at 24 - 4 - 16 = 4, and an icon at y
    // 2 and 20 high at 2. These frames are centred, so the flip shows only once a frame is placed
    // off centre.
    return QRectF(x, NSRecoryTypeListCell::kRowHeight - y - h, w, h);
}

// Read afresh at each use, so a change of language takes effect with the next paint or click.
bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }
}  // namespace

// Works from the leading edge inwards: box, then icon for a kind row, then label. For a kind row
// 300 wide, left to right, the box is at 28, the icon at 28 + 16 + 5 = 49 and the label at 74 with
// a width of 300 - 74 - 5 = 221. The label is at least 200 wide, so in a narrow row it reaches
// past the edge; LabelRect cuts that off.
NSRecoryTypeListCell::Layout NSRecoryTypeListCell::CellLayout(double width, bool isHead, bool rightToLeft) {
    Layout layout;
    const double boxX = isHead ? kHeadBoxX : kKindBoxX;
    if (!rightToLeft) {
        layout.box = TopDown(boxX, 4, kBox, kBox);
        double labelX = boxX + kBox + kGap;
        if (!isHead) {
            layout.icon = TopDown(labelX, 2, kIcon, kIcon);
            labelX += kIcon + kGap;
        }
        // The label takes the row's room beyond the design's 200 points, so long titles are
        // shortened only when the row has no room left for them.
        layout.label = TopDown(labelX, 4, std::max(kLabelWidth, width - labelX - kGap), kLabelHeight);
        // AlignAbsolute stops Qt from swapping left and right when the painter's layout direction
        // is right to left; the side has already been chosen here.
        layout.alignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
    } else {
        // For a kind row 300 wide the box starts at 300 - 28 - 16 - 2 = 254, the icon at 229, and
        // the label runs from 5 to 224.
        const double x = width - boxX - kBox - 2;  // 26 (heads) or 46 (kinds) from the right edge
        layout.box = TopDown(x, 4, kBox, kBox);
        double labelRight = x;
        if (!isHead) {
            layout.icon = TopDown(x - kIcon - kGap, 2, kIcon, kIcon);
            labelRight = layout.icon.x();
        }
        // Two gaps are taken off: one between label and icon or box, one at the row's left edge.
        const double labelWidth = std::max(kLabelWidth, labelRight - 2 * kGap);
        layout.label = TopDown(labelRight - kGap - labelWidth, 4, labelWidth, kLabelHeight);
        layout.alignment = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    }
    return layout;
}

QFont NSRecoryTypeListCell::LabelFont(const QFont& base, bool isHead) {
    QFont font = base;
    // Pixels, not points, so the text keeps its proportion to the fixed row height.
    font.setPixelSize(kFontPixels);
    font.setBold(isHead);
    return font;
}

double NSRecoryTypeListCell::WidthForLabels(const QAbstractItemModel& model, const QFont& base) {
    double widest = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const bool isHead = index.data(RecoryTypeListModel::IsHeadRole).toBool();
        const QFont font = LabelFont(base, isHead);
        // The same sum as the left-to-right branch of CellLayout; change the two together.
        const double labelX = (isHead ? kHeadBoxX : kKindBoxX) + kBox + kGap + (isHead ? 0 : kIcon + kGap);
        // The two gaps also cover the mirrored row, whose label has slightly less room: a kind
        // label 100 wide gives 74 + 100 + 10 = 184, which leaves 103 for it right to left. An
        // empty model gives 0.
        widest = std::max(widest, labelX + QFontMetricsF(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kGap);
    }
    return widest;
}

QString NSRecoryTypeListCell::FittedLabel(const QString& name, const QString& countSuffix, const QFont& font,
                                          double width) {
    const QFontMetricsF metrics(font);
    const QString whole = name + countSuffix;
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    // The count is reserved first and the name gets the rest: with a width of 100 and a suffix of
    // 30, the name is cut to 70. The clamp keeps the room from going negative when the suffix
    // alone is wider than the label.
    const double room = std::max(0.0, width - metrics.horizontalAdvance(countSuffix));
    return metrics.elidedText(name, Qt::ElideRight, room) + countSuffix;
}

QRectF NSRecoryTypeListCell::LabelRect(const QStyleOptionViewItem& option, bool isHead) {
    // The label never runs past the row's edge: it is cut to the visible part.
    const QRectF label = CellLayout(option.rect.width(), isHead, RightToLeft()).label;
    // A kind row 150 wide has its label at 74 with the minimum width of 200; the cut leaves 76,
    // and FittedLabel then shortens the text to that.
    return label.translated(option.rect.topLeft()).intersected(QRectF(option.rect));
}

QString NSRecoryTypeListCell::ShownLabel(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool isHead = index.data(RecoryTypeListModel::IsHeadRole).toBool();
    return FittedLabel(index.data(RecoryTypeListModel::NameRole).toString(),
                       RecoryTypeListModel::CountSuffix(index.data(RecoryTypeListModel::NumRole).toInt()),
                       LabelFont(option.font, isHead), LabelRect(option, isHead).width());
}

void NSRecoryTypeListCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base fills the option first; clearing before it would be undone.
    BDTableRowView::initStyleOption(option, index);
    option->text.clear();
    option->icon = QIcon();
    option->features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::HasCheckIndicator);
}

void NSRecoryTypeListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    BDTableRowView::paint(painter, option, index);  // the row's background
    const bool isHead = index.data(RecoryTypeListModel::IsHeadRole).toBool();
    const bool rtl = RightToLeft();
    const bool light = Appearance::IsLight(option.widget);
    const Layout layout = CellLayout(option.rect.width(), isHead, rtl);
    const QPointF origin = option.rect.topLeft();

    painter->save();
    // The clip keeps the drawing inside this row, and save() and restore() keep it and the font,
    // pen and direction from leaking into the next one.
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Anything but Qt::Checked, a partly checked state included, is drawn as the empty box.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QString boxName = checked ? QStringLiteral("check_ok") : QStringLiteral("check_no");
    if (!light) boxName += QStringLiteral("_black");
    painter->drawPixmap(layout.box.translated(origin), NSImageNamed(boxName), QRectF());

    const QString iconName = index.data(RecoryTypeListModel::IconRole).toString();
    if (!isHead && !iconName.isEmpty()) {
        QPixmap icon = NSImageNamed(iconName);
        if (rtl && !icon.isNull()) icon = QPixmap::fromImage(ZLImage::flipImage(icon.toImage()));
        painter->drawPixmap(layout.icon.translated(origin), icon, QRectF());
    }

    painter->setFont(LabelFont(option.font, isHead));
    painter->setPen(light ? Qt::black : Qt::white);
    painter->setLayoutDirection(WritingDirection::Reading());  // the label reads from its own side
    painter->drawText(LabelRect(option, isHead), int(layout.alignment), ShownLabel(option, index));
    painter->restore();
}

bool NSRecoryTypeListCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return BDTableRowView::helpEvent(event, view, option, index);
    const QString whole = index.data(Qt::DisplayRole).toString();
    // Relies on the model's display text being the name followed by the same count suffix;
    // otherwise uncut rows would get a tooltip too.
    if (ShownLabel(option, index) == whole) return BDTableRowView::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), whole, view);
    return true;
}

QSize NSRecoryTypeListCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), kRowHeight};
}

bool NSRecoryTypeListCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // Presses and double clicks are taken as well as releases, so that a click on the box is
    // consumed from its start.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return BDTableRowView::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool isHead = index.data(RecoryTypeListModel::IsHeadRole).toBool();
    const QRectF box = CellLayout(option.rect.width(), isHead, RightToLeft()).box.translated(option.rect.topLeft());
    // The target is 2 wider on each side than the box, 20 by 20 instead of 16 by 16. Outside it,
    // false leaves the event to the view.
    if (!box.adjusted(-2, -2, 2, 2).contains(mouse->position())) return false;
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        const qint64 type = index.data(RecoryTypeListModel::TypeRole).toLongLong();
        const bool wasOn = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // With no delegate set the click changes nothing, yet it is still consumed below.
        if (auto* d = m_delegate.get()) {
            if (wasOn)
                d->RemoveSelectEvent(type);
            else
                d->AllSelectEvent(type);
        }
    }
    return true;  // the box takes the click; the row's selection stays
}
