// WxChatImages: the pictures and the row height of a WeChat message, read from the backup
// through the message's own paths: the picture and video thumbnails ("Damage" / "DamageVideo"
// bundle images where missing or no picture, nothing while being decoded: ChatImages) and the
// full picture's file. Sizes come from file headers (nothing decoded for a height). Main thread
// only (bundle pictures, caches).
#pragma once

#include <QImage>
#include <QSize>

#include "NSWxChatModel.h"

namespace WxChatImages {
inline constexpr int kVideoWidth = 125;  // wider video thumbnails are shown scaled to this width

QImage PicThum(const NSWxChatModel& message);
QImage VideoThum(const NSWxChatModel& message);
// The file of the full picture; empty when the backup lacks it.
BackupFilePath PicImageFile(const NSWxChatModel& message);
QSize PicThumSize(const NSWxChatModel& message);
QSize VideoThumSize(const NSWxChatModel& message);
// The video thumbnail's size as shown (scaled to kVideoWidth when wider).
QSizeF ShownVideoSize(const NSWxChatModel& message);
// The red-packet picture of the language in use.
QString RedPacketImageName();
// The height of the message's row.
float CellShowHeight(const NSWxChatModel& message);
}  // namespace WxChatImages
