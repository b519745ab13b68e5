/*
 * One look gives one grid, with no segment bar above it.
 */
#include "NSRecoryMusicView.h"

#include "RecoryDataType.h"

NSRecoryMusicView::NSRecoryMusicView(QObject* parent)
    : NSRecoryMediaView(RecoryDataType::Music, {MediaCellDelegate::Look::Music}, parent) {}
