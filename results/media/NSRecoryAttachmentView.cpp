/*
 * Passes two looks up, so tab 0 shows pictures and tab 1 other files.
 */
#include "NSRecoryAttachmentView.h"

#include "RecoryDataType.h"

NSRecoryAttachmentView::NSRecoryAttachmentView(qint64 kind, QObject* parent)
    : NSRecoryMediaView(kind, {MediaCellDelegate::Look::Photo, MediaCellDelegate::Look::Video}, parent) {}
