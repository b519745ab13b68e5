// WhatsAppChatImages: the pictures and the content height of a WhatsApp message, read from the
// backup through the message's own paths: the thumbnail ("thumb" beside the file), the video
// thumbnail, a sticker's own file and the full picture, with the bundle images "Damage" and
// "DamageVideo" standing in where a file is missing or no picture, nothing while a picture is
// being decoded (ChatImages). Sizes come from file headers (nothing decoded for a height). Main
// thread only (bundle pictures, caches).
#pragma once

#include <QImage>
#include <QSize>

#include "NSWhatsAppChatModel.h"

namespace WhatsAppChatImages {
inline constexpr int kThumbWidth = 100;  // wider thumbnails are shown scaled to this width

QImage ChatImageThum(const NSWhatsAppChatModel& message);
QImage ChatVideoThum(const NSWhatsAppChatModel& message);
QImage ChatExpThum(const NSWhatsAppChatModel& message);
// The file of the full picture; empty when the backup lacks it.
BackupFilePath ChatImageFile(const NSWhatsAppChatModel& message);
// The sizes of the three thumbnails above, without decoding.
QSize ChatImageThumSize(const NSWhatsAppChatModel& message);
QSize ChatVideoThumSize(const NSWhatsAppChatModel& message);
QSize ChatExpThumSize(const NSWhatsAppChatModel& message);
// A size scaled to kThumbWidth when wider, height in proportion.
QSizeF ShownThumbSize(QSize size);
// The height of the message's content in its row (the view adds its margins).
float ShowCellHeight(const NSWhatsAppChatModel& message);
}  // namespace WhatsAppChatImages
