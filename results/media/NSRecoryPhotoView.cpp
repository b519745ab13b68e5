/*
 * One look gives one grid and leaves out the tab switch.
 */
#include "NSRecoryPhotoView.h"

#include "RecoryDataType.h"

NSRecoryPhotoView::NSRecoryPhotoView(QObject* parent)
    : NSRecoryMediaView(RecoryDataType::Photo, {MediaCellDelegate::Look::Photo}, parent) {}
