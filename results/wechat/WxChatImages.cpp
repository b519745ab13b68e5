/*
 * Finds a message's pictures through its media paths and derives sizes and the row height from
 * them. Each size function asks for the same file and the same fallback image as its picture
 * function, so a change to one must be made in the other, or rows no longer fit what they show.
 */
#include "WxChatImages.h"

#include "ChatImages.h"
#include "MyExtensions.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "WxMessageKind.h"

namespace {
BackupFilePath PathOf(const NSWxChatModel& m, NSWxChatModel::MediaFile which) {
    return m.MediaFilePath(which);
}
}  // namespace

namespace WxChatImages {

QImage PicThum(const NSWxChatModel& m) {
    return ChatImages::FileImageOr(PathOf(m, NSWxChatModel::MediaFile::PicThum), QStringLiteral("Damage"));
}
QImage VideoThum(const NSWxChatModel& m) {
    return ChatImages::FileImageOr(PathOf(m, NSWxChatModel::MediaFile::VideoThum), QStringLiteral("DamageVideo"));
}
BackupFilePath PicImageFile(const NSWxChatModel& m) { return PathOf(m, NSWxChatModel::MediaFile::PicImage); }
QSize PicThumSize(const NSWxChatModel& m) {
    return ChatImages::FileImageSizeOr(PathOf(m, NSWxChatModel::MediaFile::PicThum), QStringLiteral("Damage"));
}
QSize VideoThumSize(const NSWxChatModel& m) {
    return ChatImages::FileImageSizeOr(PathOf(m, NSWxChatModel::MediaFile::VideoThum), QStringLiteral("DamageVideo"));
}

QSizeF ShownVideoSize(const NSWxChatModel& m) {
    const QSize size = VideoThumSize(m);
    // Returning here also keeps a width of 0 out of the division below. A thumbnail of 250 by 100
    // goes on, gets the scale 0.5 and is shown as 125 by 50.
    if (size.width() <= kVideoWidth) return QSizeF(size);
    const float scale = float(kVideoWidth) / float(size.width());
    return {double(size.width()) * double(scale), double(size.height()) * double(scale)};
}

QString RedPacketImageName() {
    const int language = NSLanguage::shareInstance().UseLanguage();
    return language == 0 || language == 2 ? QStringLiteral("redpack_cf") : QStringLiteral("wx_Redpack");
}

float CellShowHeight(const NSWxChatModel& m) {
    using namespace WxMessageKind;
    // Measured kinds add 60 to the height of their content, so a picture 90 high gives a row of
    // 150; the others have fixed heights.
    switch (m.eType) {
    case kPicture: return float(PicThumSize(m).height()) + 60;
    case kVideo2:
    case kVideo: return float(ShownVideoSize(m).height()) + 60;
    case kVoice:
    case kCall: return 80;
    case kLocation: return 95;
    case kLink:
    case kCard: return 180;
    case kRedPacket: return float(ChatImages::BundleImageSize(RedPacketImageName()).height()) + 60;
    case kFile: return 124;
    default: return MyExtensions::FontPixelHight(PlainText::ShownUtf8(m.AnalysisTXT()), 14, 250) + 60;
    }
}

}  // namespace WxChatImages
