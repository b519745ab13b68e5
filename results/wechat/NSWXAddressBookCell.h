// NSWXAddressBookCell: paints a row of the WeChat contacts outline: the group's tick box, its
// icon and its name, red for a group holding deleted contacts, laid out for the reading
// direction (WxRowLayout). It paints only; the view turns clicks on BoxRect into ticks. Owned by
// its outline; main thread only.
#pragma once

#include "BDTableRowView.h"

class NSWXAddressBookCell : public BDTableRowView {
    Q_OBJECT
public:
    static constexpr int kBoxWidth = 25;
    static constexpr QSize kIconSize{25, 25};
    static constexpr int kRowHeight = 30;

    explicit NSWXAddressBookCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the tick box of a row whose cell is `cell` lies.
    static QRect BoxRect(const QRect& cell, bool rightToLeft);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
