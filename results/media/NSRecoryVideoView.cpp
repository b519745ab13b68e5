#include "NSRecoryVideoView.h"

#include "RecoryDataType.h"

NSRecoryVideoView::NSRecoryVideoView(QObject* parent)
    : NSRecoryMediaView(RecoryDataType::Video, {MediaCellDelegate::Look::Video}, parent) {}
