/*
 * Turns a WhatsApp message into a scene of placed texts, images and a bubble, and opens its media
 * when asked. Scene first gets the content's size from ContentSize, then has ChatBubbleLayout
 * place head, name and content around it, and finally fills the content by message kind. The row
 * height is measured separately, through WhatsAppChatImages, so a change to sizes here must be
 * matched there. Opening goes through Action, which picks a preview from the file's extension, and
 * OpenBtEvent, which shows it or an alert.
 */
#include "NSWhatsAppChatRecordChatCell.h"

#include <QFileInfo>
#include <algorithm>

#include "Alert.h"
#include "Appearance.h"
#include "ChatBubbleLayout.h"
#include "ChatImages.h"
#include "ChatListColours.h"
#include "ChatPreviews.h"
#include "CsvFile.h"
#include "MyExtensions.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "WhatsAppChatImages.h"
#include "WhatsAppMessageType.h"
#include "WritingDirection.h"

namespace {
using namespace WhatsAppMessageType;

constexpr int kFont = 13;
constexpr double kTextWidth = 250;  // the width text heights are measured at
constexpr double kTimeTop = 5, kTimeHeight = 18;
const QColor kLineGrey(220, 220, 220);
const QColor kLightBubble(235, 235, 235);

// Stacked from the time strip down: the strip ends at 5 + 18 = 23, where the name line begins, and
// the head starts 10 lower at 33.
const ChatRowMetrics kMetrics = [] {
    ChatRowMetrics m;
    m.headSize = 25;
    m.headEdge = 10;
    m.headTop = kTimeTop + kTimeHeight + 10;
    m.nameTop = kTimeTop + kTimeHeight;
    m.nameHeight = 18;
    m.nameGap = 10;
    m.contentTop = 10;
    m.contentGap = 25;
    return m;
}();

// A text of the message as the cell shows it.
QString Text(const std::string& s) { return PlainText::ShownUtf8(s); }

// The content size of a message of the given width, and its text width limit.
QSizeF ContentSize(const NSWhatsAppChatModel& m, double width, bool onLeft) {
    // Laid out with empty content just to learn where the head sits: the room for text depends on
    // it, and the real layout in Scene needs the size found here.
    const ChatRowLayout probe = ChatBubbleLayout::Layout(width, kMetrics, onLeft, {});
    switch (m.eType) {
    case kPicture:
    case kAnimation: return WhatsAppChatImages::ShownThumbSize(WhatsAppChatImages::ChatImageThumSize(m));
    case kSticker: return WhatsAppChatImages::ShownThumbSize(WhatsAppChatImages::ChatExpThumSize(m));
    case kVideo: return WhatsAppChatImages::ShownThumbSize(WhatsAppChatImages::ChatVideoThumSize(m));
    case kVoice: return {35, 20};
    case kContactCard: return {220, 90};
    case kLocation: {
        const double limit = onLeft ? width - (probe.head.right() + 25 + 10) : probe.head.left() - 25 - 10;
        // The floor of 20 keeps the measuring width positive in a very narrow list.
        const QSizeF text = MyExtensions::FontPixelSize(Text(m.sLocation), kFont, float(std::max(20.0, limit)));
        // The extra 16 + 5 is the pin icon and its gap, matching the 21 by which Scene indents the
        // text. A text 99.3 wide gives 100 + 21 = 121. The height is at least 16 so that the icon
        // fits.
        return {std::ceil(text.width()) + 16 + 5, std::max(16.0, std::ceil(text.height()))};
    }
    case kFile: return QSizeF(ChatImages::BundleImageSize(QStringLiteral("WxFileIcon")));
    case kCall: {
        const QString text = Localized(m.bIsVoice ? QStringLiteral("未接通语音通话") : QStringLiteral("未接通视频通话"));
        // The 25 covers the icon of 20 and a gap of 5; Scene starts the text at that same offset.
        return {std::ceil(MyExtensions::WidthForString(text, kFont)) + 25, 20};
    }
    // Scene returns before asking for the size of these two kinds, which have no bubble.
    case kNotice:
    case kSystem: return {};
    default: {
        const QString text = Text(m.ChatTXT());
        // An empty size tells Scene to draw neither bubble nor text.
        if (text.isEmpty()) return {};
        // At most the width the row height was measured at, so the text always fits its row.
        const double limit = onLeft ? width - (probe.head.right() + 25 + 100) : probe.head.left() - 100;
        // The limit is held between 20 and 250: a wide pane offering 400 still wraps at 250, and a
        // narrow one offering 5 measures at 20.
        const QSizeF size = MyExtensions::FontPixelSize(text, kFont, float(std::clamp(limit, 20.0, kTextWidth)));
        // The 10 leaves 5 on either side, as Scene starts the text 5 in: a text 80.4 wide gives 81
        // + 10 = 91.
        return {std::max(20.0, std::ceil(size.width()) + 10), std::ceil(size.height())};
    }
    }
}
}  // namespace

int NSWhatsAppChatRecordChatCell::RowHeight(const NSWhatsAppChatModel& message) {
    // Rounded up before the margin is added, so that a fraction of a pixel is not cut off the
    // content.
    return int(std::ceil(WhatsAppChatImages::ShowCellHeight(message))) + kRowMargin;
}

ChatCellScene NSWhatsAppChatRecordChatCell::Scene(const NSWhatsAppChatModel& m, double W, double H, bool dark) {
    ChatCellScene scene;
    // The bubble is light in both modes, white in dark mode and for contact cards, else light
    // grey, which is why undeleted text can be black throughout.
    const QColor bubbleColor = (m.eType == kContactCard || dark) ? QColor(Qt::white) : kLightBubble;
    const QColor textColor = m.bDelete ? ChatListColours::DeletedText(bubbleColor) : QColor(Qt::black);
    // The name stands on the list's background and not in the bubble, so its deleted colour is
    // derived from that background.
    const QColor nameColor = m.bDelete ? ChatListColours::DeletedText(ChatListColours::Background(dark))
                                       : (dark ? QColor(Qt::white) : QColor(Qt::black));
    const QColor lineColor = ChatListColours::SecondaryText(dark);
    // An empty date leaves out the text but not its strip; the positions below are fixed and do
    // not move up.
    if (!m.DateTime.empty())
        scene.AddText(QStringLiteral("time"), QRectF(0, kTimeTop, W, kTimeHeight), Text(m.DateTime), lineColor, kFont,
                      Qt::AlignCenter);
    // These kinds are a centred line under the time; returning here leaves them without head,
    // name, bubble or button.
    if (m.eType == kNotice || m.eType == kSystem) {
        scene.AddText(QStringLiteral("system"), QRectF(0, kTimeTop + kTimeHeight + 20, W, 20), Text(m.ChatTXT()), lineColor,
                      kFont, Qt::AlignCenter);
        return scene;
    }
    const bool onLeft = ChatBubbleLayout::OnLeft(!m.bFromMe, WritingDirection::Reading() == Qt::RightToLeft);
    const QSizeF size = ContentSize(m, W, onLeft);
    // The second layout, now with the real content size; `c` is the frame that all kinds below
    // draw into.
    const ChatRowLayout row = ChatBubbleLayout::Layout(W, kMetrics, onLeft, size);
    const QRectF c = row.content;
    scene.AddImage(QStringLiteral("head"), row.head, ChatImages::BundleImage(QStringLiteral("WhatsAppHeadIcon")));
    scene.AddNameLine(row, WritingDirection::Isolate(Text(m.sNickname)), nameColor, kFont);
    scene.tail = ChatBubbleLayout::TailPosition(onLeft, true);
    scene.bubbleColor = bubbleColor;
    if (!size.isEmpty()) scene.bubble = c;
    switch (m.eType) {
    case kPicture:
    case kAnimation:
        scene.AddImage(QStringLiteral("content"), c, WhatsAppChatImages::ChatImageThum(m));
        // The button frame is set for the kinds with a file to open: pictures, animations,
        // stickers, videos, voice and files. Cards, places, calls and plain text leave it unset.
        scene.button = c;
        break;
    case kSticker:
        scene.AddImage(QStringLiteral("content"), c, WhatsAppChatImages::ChatExpThum(m));
        scene.button = c;
        break;
    case kVideo:
        scene.AddImage(QStringLiteral("content"), c, WhatsAppChatImages::ChatVideoThum(m));
        // Half of 24 is taken off the centre in both directions, which puts the play mark in the
        // middle of the thumbnail.
        scene.AddImage(QStringLiteral("play"), QRectF(c.center() - QPointF(12, 12), QSizeF(24, 24)),
                       ChatImages::BundleImage(QStringLiteral("play_bt_nor")));
        scene.button = c;
        break;
    case kVoice:
        scene.AddImage(QStringLiteral("content"), c, ChatImages::BundleImage(QStringLiteral("wx_voice_1")));
        scene.button = c;
        break;
    case kContactCard:
        scene.AddImage(QStringLiteral("icon"), QRectF(c.x() + 5, c.y() + 20, 30, 30),
                       ChatImages::BundleImage(QStringLiteral("contact_logo")));
        scene.AddText(QStringLiteral("content"), QRectF(c.x() + 40, c.y() + 25, c.width() - 45, 20),
                      Text(m.sBCardNickname), textColor, kFont, Qt::AlignCenter);
        scene.AddLine(QRectF(c.x() - 5, c.y() + 62, 230, 1), kLineGrey);
        scene.AddText(QStringLiteral("card"), QRectF(c.x() + 5, c.y() + 68, 210, 18),
                      Localized(QStringLiteral("WxTypeBcard")), ChatListColours::SecondaryTextOn(bubbleColor),
                      kFont, Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case kLocation:
        scene.AddImage(QStringLiteral("icon"), QRectF(c.x(), c.y(), 16, 16),
                       ChatImages::BundleImage(QStringLiteral("wx_pos")));
        scene.AddText(QStringLiteral("content"), QRectF(c.x() + 21, c.y(), c.width() - 21, c.height()),
                      Text(m.sLocation), textColor, kFont, Qt::AlignLeft | Qt::AlignTop, true);
        break;
    case kFile:
        scene.AddImage(QStringLiteral("content"), c, ChatImages::BundleImage(QStringLiteral("WxFileIcon")));
        scene.button = c;
        break;
    case kCall:
        scene.AddImage(QStringLiteral("icon"), QRectF(c.x(), c.y(), 20, 20),
                       ChatImages::BundleImage(m.bIsVoice ? QStringLiteral("wx_voicecall_2")
                                                          : QStringLiteral("wx_video_2")));
        scene.AddText(QStringLiteral("content"), QRectF(c.x() + 25, c.y(), c.width() - 25, 20),
                      Localized(m.bIsVoice ? QStringLiteral("未接通语音通话") : QStringLiteral("未接通视频通话")),
                      textColor, kFont, Qt::AlignLeft | Qt::AlignVCenter);
        break;
    default:
        if (!size.isEmpty())
            scene.AddText(QStringLiteral("content"), c.adjusted(5, 0, 0, 0), Text(m.ChatTXT()), textColor, kFont,
                          Qt::AlignLeft | Qt::AlignTop, true);
        break;
    }
    (void)H;
    return scene;
}

// The choice rests on the extension of sFile and not on eType. Pictures are accepted by extension
// alone, while video and audio must also have a non-empty path, or the answer is NotFound. A name
// without an extension is NotFound too, and an extension not listed here is Unsupported.
NSWhatsAppChatRecordChatCell::OpenAction NSWhatsAppChatRecordChatCell::Action(const NSWhatsAppChatModel& m) {
    const QString extension = QFileInfo(CsvFile::Text(m.sFile)).suffix();
    if (m.sFile.empty() || extension.isEmpty()) return OpenAction::NotFound;
    if (extension == u"jpg" || extension == u"png" || extension == u"webp" || extension == u"thumb")
        return OpenAction::Picture;
    const auto found = [](const std::optional<BackupFilePath>& file) { return file && !file->empty(); };
    if (extension == u"mp4") return found(m.ChatVideoFilePath()) ? OpenAction::Video : OpenAction::NotFound;
    // Voice: WeChat's "aud" files and WhatsApp's own voice notes (Opus in Ogg, "opus").
    if (extension == u"aud" || extension == u"opus")
        return found(m.ChatAudioFilePath()) ? OpenAction::Audio : OpenAction::NotFound;
    return OpenAction::Unsupported;
}

// The three previews return from the switch; the two remaining actions fall out of it and share
// one alert that differs in its text.
void NSWhatsAppChatRecordChatCell::OpenBtEvent(const NSWhatsAppChatModel& m, QWidget* window) {
    const OpenAction action = Action(m);
    switch (action) {
    case OpenAction::Picture: ChatPreviews::OpenPicture(WhatsAppChatImages::ChatImageFile(m)); return;
    case OpenAction::Video:
        ChatPreviews::OpenVideo(m.ChatVideoFilePath().value_or(BackupFilePath()), Text(m.DateTime));
        return;
    case OpenAction::Audio:
        ChatPreviews::OpenAudio(m.ChatAudioFilePath().value_or(BackupFilePath()), Text(m.DateTime));
        return;
    case OpenAction::NotFound:
    case OpenAction::Unsupported: break;
    }
    auto alert = std::make_unique<Alert>();
    alert->setAlertStyle(Alert::Style::Informational);
    alert->setMessageText(Localized(QStringLiteral("提示")));
    alert->setInformativeText(Localized(action == OpenAction::NotFound ? QStringLiteral("找不到资源")
                                                                        : QStringLiteral("文件暂时不支持预览")));
    alert->addButtonWithTitle(Localized(QStringLiteral("OK")));
    // Ownership of the alert passes to the sheet call. It is attached to the top-level window of
    // the widget, or to none when the widget is null.
    Alert::beginSheetModalForWindow(std::move(alert), window ? window->window() : nullptr, {});
}

bool NSWhatsAppChatRecordChatCell::SceneAt(const QModelIndex& index, const QStyleOptionViewItem& option, bool,
                                           ChatCellScene& scene) const {
    const NSWhatsAppChatModel* m = MessageAt<NSWhatsAppChatModel>(index);
    if (!m) return false;
    // Only the row's width and height are passed on, so the scene's coordinates start at 0 in the
    // row's own corner.
    scene = Scene(*m, option.rect.width(), option.rect.height(), Appearance::IsDark(option.widget));
    return true;
}

void NSWhatsAppChatRecordChatCell::OpenAt(const QModelIndex& index, QWidget* widget) {
    // An index without a message is ignored, with no alert.
    if (const NSWhatsAppChatModel* m = MessageAt<NSWhatsAppChatModel>(index)) OpenBtEvent(*m, widget);
}
