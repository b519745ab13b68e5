#include "NSRecoryVideoView.h"

#include "MediaHelperPool.h"
#include "RecoryDataType.h"

NSRecoryVideoView::NSRecoryVideoView(QObject* parent)
    : NSRecoryMediaView(RecoryDataType::Video, {MediaCellDelegate::Look::Video}, parent) {
    MediaHelperPool::Process().WarmPlayer();  // the first click on a video shows it without starting a player
}
