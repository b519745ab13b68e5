// NSSelectRecoryTypeListData: one row of the results sidebar: a group head (101 to 103) or a
// data kind (0 to 16), its icon name, its localised label, its result count (-1 until the kind's
// view reports one) and the state of its check box. A plain value; main thread.
#pragma once

#include <QString>

struct NSSelectRecoryTypeListData {
    bool isTypeHead = false;
    qint32 nNum = -1;
    QString TypeIcon;  // bundle image name; empty for heads
    QString TypeName;
    qint64 Type = 0;
    bool isChecked = false;  // the row's check box
};
