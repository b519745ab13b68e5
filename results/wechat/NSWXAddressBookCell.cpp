/*
 * Paints an outline row in two passes. The base class draws the background, with its own text,
 * icon and check box switched off in initStyleOption; then WxRowLayout draws the box, icon and
 * name taken from the model's roles. BoxRect asks the same layout with the same sizes, so the
 * place that takes clicks matches the place where the box is drawn, provided the caller passes the
 * same reading direction.
 */
#include "NSWXAddressBookCell.h"

#include <QPainter>

#include "Appearance.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "RecordCellDelegate.h"
#include "TextContrast.h"
#include "WxGroupTreeModel.h"
#include "WxRowLayout.h"

namespace {
bool RightToLeft() { return NSLanguage::shareInstance().Direction() == 1; }
}  // namespace

QRect NSWXAddressBookCell::BoxRect(const QRect& cell, bool rightToLeft) {
    return WxRowLayout::Layout(cell, kBoxWidth, kIconSize, rightToLeft).box;
}

// Chosen rows as in the record tables: a deleted group's red reads there.
NSWXAddressBookCell::NSWXAddressBookCell(QObject* parent) : BDTableRowView(parent) {
    setColorDarkAqua(RecordCellDelegate::SelectionDark());
}

void NSWXAddressBookCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    BDTableRowView::initStyleOption(option, index);
    // The parts are painted by WxRowLayout; the base draws the row's background only.
    option->text.clear();
    option->icon = {};
    option->features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::HasDisplay);
}

void NSWXAddressBookCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    BDTableRowView::paint(painter, option, index);
    const bool dark = Appearance::IsDark(option.widget);
    const bool ticked = index.data(WxGroupTreeModel::TickedRole).toBool();
    WxRowLayout::Parts parts;
    parts.box = NSImageNamed(RecordCellDelegate::CheckImageName(ticked, dark));
    // When there is no dark tick image the light one is used. In light mode this asks for the same
    // name again and changes nothing.
    if (parts.box.isNull()) parts.box = NSImageNamed(RecordCellDelegate::CheckImageName(ticked, false));
    parts.icon = NSImageNamed(index.data(WxGroupTreeModel::IconRole).toString());
    parts.name = index.data(Qt::DisplayRole).toString();
    // The text colour is picked for the light or dark look and then passed through Readable with
    // this row's background, because a chosen row has a different one.
    parts.nameColor = TextContrast::Readable(
        RecordCellDelegate::TextColor(index.data(WxGroupTreeModel::DeletedRole).toBool(), !dark), RowBackground(option));
    WxRowLayout::Paint(*painter, option, parts, kBoxWidth, kIconSize, RightToLeft());
}

QSize NSWXAddressBookCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = BDTableRowView::sizeHint(option, index);
    // The width stays the base's; the fixed 30 leaves 5 pixels around the 25 pixel icon.
    s.setHeight(kRowHeight);
    return s;
}
