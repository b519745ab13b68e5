// NSWXAddressBookInfoCell: paints the contact table of the WeChat contacts view: the tick column
// as every record table, and the contact's avatar and nickname in the name column, laid out for
// the reading direction (WxRowLayout). The avatar is the picture the shared RemoteImageLoader
// holds for the contact's address, else the bundle's "AddressBookInfo_logo"; painting never
// starts a download (the view asks for the pictures of the rows it shows). Owned by its table;
// main thread only.
#pragma once

#include "RecordCellDelegate.h"

class NSWXAddressBookInfoCell : public RecordCellDelegate {
    Q_OBJECT
public:
    static constexpr QSize kIconSize{20, 20};

    using RecordCellDelegate::RecordCellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The avatar shown for an address: the loaded picture, else the stand-in.
    static QPixmap Avatar(const QString& address);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
