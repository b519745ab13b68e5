/*
 * Draws the nickname column in two passes and leaves every other column to the record delegate.
 * The base paints the cell with its text emptied by initStyleOption, then WxRowLayout puts the
 * avatar and the name on top.
 */
#include "NSWXAddressBookInfoCell.h"

#include "Appearance.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "RemoteImageLoader.h"
#include "WxContactColumns.h"
#include "WxRowLayout.h"

QPixmap NSWXAddressBookInfoCell::Avatar(const QString& address) {
    if (!address.isEmpty()) {
        const QImage image = RemoteImageLoader::shared().Cached(address);
        if (!image.isNull()) return QPixmap::fromImage(image);
    }
    return NSImageNamed(QStringLiteral("AddressBookInfo_logo"));
}

void NSWXAddressBookInfoCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    RecordCellDelegate::initStyleOption(option, index);
    if (index.column() == WxContactColumns::NickName) option->text.clear();  // painted with the avatar below
}

void NSWXAddressBookInfoCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    RecordCellDelegate::paint(painter, option, index);
    if (index.column() != WxContactColumns::NickName) return;
    WxRowLayout::Parts parts;
    parts.icon = Avatar(index.data(WxContactColumns::AvatarUrlRole).toString());
    parts.name = index.data(Qt::DisplayRole).toString();
    parts.nameColor =
        TextColor(index.data(RecordTableModel::DeletedRole).toBool(), Appearance::IsLight(option.widget));
    // The box width is 0 because ticks have their own column here; the colour above still marks
    // deleted contacts.
    WxRowLayout::Paint(*painter, option, parts, 0, kIconSize, NSLanguage::shareInstance().Direction() == 1);
}
