/*
 * Gives a message's pictures, their sizes and its content height, all from the message's own
 * thumbnail and file paths. Each thumbnail function has a size twin with the same path and the
 * same fallback picture, so the measured height fits what is painted; change the two together.
 * ShownThumbSize turns a real size into the shown one, and ShowCellHeight uses it for the
 * picture-like types.
 */
#include "WhatsAppChatImages.h"

#include "ChatImages.h"
#include "MyExtensions.h"
#include "PlainText.h"
#include "WhatsAppMessageType.h"

namespace {
const QString kDamage = QStringLiteral("Damage");
const QString kDamageVideo = QStringLiteral("DamageVideo");

BackupFilePath ThumbPath(const NSWhatsAppChatModel& m) {
    return m.ChatThumbFilePath().value_or(BackupFilePath());
}
BackupFilePath FilePath(const NSWhatsAppChatModel& m) {
    return m.ChatImageFilePath().value_or(BackupFilePath());
}
}  // namespace

namespace WhatsAppChatImages {

QImage ChatImageThum(const NSWhatsAppChatModel& m) { return ChatImages::FileImageOr(ThumbPath(m), kDamage); }
QImage ChatVideoThum(const NSWhatsAppChatModel& m) { return ChatImages::FileImageOr(ThumbPath(m), kDamageVideo); }
QImage ChatExpThum(const NSWhatsAppChatModel& m) { return ChatImages::FileImageOr(FilePath(m), kDamage); }
BackupFilePath ChatImageFile(const NSWhatsAppChatModel& m) { return FilePath(m); }

QSize ChatImageThumSize(const NSWhatsAppChatModel& m) { return ChatImages::FileImageSizeOr(ThumbPath(m), kDamage); }
QSize ChatVideoThumSize(const NSWhatsAppChatModel& m) { return ChatImages::FileImageSizeOr(ThumbPath(m), kDamageVideo); }
QSize ChatExpThumSize(const NSWhatsAppChatModel& m) { return ChatImages::FileImageSizeOr(FilePath(m), kDamage); }

// Only ever shrinks: 50x40 stays as it is, while 400x300 gets the scale 0.25 and becomes 100x75.
// The early return also keeps a zero width out of the division.
QSizeF ShownThumbSize(QSize size) {
    if (size.width() <= kThumbWidth) return QSizeF(size);
    const float scale = float(kThumbWidth) / float(size.width());
    return QSizeF(kThumbWidth, double(size.height()) * double(scale));
}

float ShowCellHeight(const NSWhatsAppChatModel& m) {
    using namespace WhatsAppMessageType;
    switch (m.eType) {
    case kPicture:
    case kAnimation: return float(ShownThumbSize(ChatImageThumSize(m)).height());
    case kVideo: return float(ShownThumbSize(ChatVideoThumSize(m)).height());
    case kVoice: return 30;
    case kContactCard: return 90;
    case kLocation: return 35;
    case kFile: return 64;
    case kSystem:
    case kNotice: return 20;
    case kSticker: return float(ShownThumbSize(ChatExpThumSize(m)).height());
    case kCall: return 20;
    // Plain text and the types without a case are as high as their text needs.
    default: return MyExtensions::FontPixelHight(PlainText::ShownUtf8(m.sMsg), 14, 250);
    }
}

}  // namespace WhatsAppChatImages
