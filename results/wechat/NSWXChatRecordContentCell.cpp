/*
 * Turns a chat message into a scene of placed texts and images. Scene switches on the message kind
 * twice: first to find the size of the content, then, once ChatBubbleLayout has placed it, to fill
 * that rectangle, so a new kind needs a case in both. SceneAt builds the scene for a row and, when
 * painting, requests the remote pictures that were not in the cache. OpenAt passes the message to
 * SelectEvent, which opens a preview for the kinds that have one.
 */
#include "NSWXChatRecordContentCell.h"

#include <QAbstractItemView>
#include <algorithm>

#include "Appearance.h"
#include "ChatBubbleLayout.h"
#include "ChatImages.h"
#include "ChatListColours.h"
#include "ChatPreviews.h"
#include "CsvFile.h"
#include "MyExtensions.h"
#include "NSLanguage.h"
#include "PlainText.h"
#include "RemoteImageLoader.h"
#include "WritingDirection.h"
#include "WxChatImages.h"
#include "WxMessageKind.h"

namespace {
using namespace WxMessageKind;

constexpr int kFont = 14;
constexpr double kTextWidth = 250;  // the width text heights are measured at
const QColor kTextGrey(70, 70, 70);

const ChatRowMetrics kMetrics = [] {
    ChatRowMetrics m;
    m.headSize = 40;
    m.headEdge = 5;
    m.headTop = 0;
    m.nameTop = 0;
    m.nameHeight = 30;
    m.nameGap = 5;
    m.contentTop = 5;
    m.contentGap = 25;
    return m;
}();

// A text of the message as the cell shows it.
QString Text(const std::string& s) { return PlainText::ShownUtf8(s); }

// A remote picture from the loader's cache, else the bundle image; the address is wanted.
QImage Remote(const std::string& address, const QString& bundle, QStringList* wanted) {
    const QString url = CsvFile::Text(address);
    if (!url.isEmpty()) {
        const QImage cached = RemoteImageLoader::shared().Cached(url);
        if (!cached.isNull()) return cached;
        // A null list means the caller wants the scene without requesting pictures; the bundle
        // image is used either way.
        if (wanted) wanted->push_back(url);
    }
    return ChatImages::BundleImage(bundle);
}

struct Card {
    QString type, upper, lower, imageUrl, bundle;
};

// A card on a bubble of `bubbleColor`: its label (the kind of card) in the secondary grey.
void AddCard(ChatCellScene& scene, const QRectF& c, const Card& card, const QColor& bubbleColor,
             QStringList* wanted) {
    // On a card 120 high the label fills 100 to 120 and the line lies at 98, below the lower text,
    // which ends at 90.
    scene.AddText(QStringLiteral("card"), QRectF(c.x() + 10, c.bottom() - 20, 230, 20), card.type,
                  ChatListColours::SecondaryTextOn(bubbleColor), 13, Qt::AlignLeft | Qt::AlignVCenter);
    scene.AddLine(QRectF(c.x() + 10, c.bottom() - 22, 220, 1), QColor(220, 220, 220));
    // The 80 is 10 before the text, 10 between text and picture, 50 for the picture and 10 after
    // it. A card 240 wide has text from 10 to 170 and the picture from 180 to 230.
    const double textWidth = c.width() - 80;
    scene.AddText(QStringLiteral("upper"), QRectF(c.x() + 10, c.y() + 10, textWidth, 35), card.upper, kTextGrey, 13,
                  Qt::AlignLeft | Qt::AlignTop, true);
    scene.AddText(QStringLiteral("lower"), QRectF(c.x() + 10, c.y() + 55, textWidth, 35), card.lower, kTextGrey, 13,
                  Qt::AlignLeft | Qt::AlignTop, true);
    scene.AddImage(QStringLiteral("icon"), QRectF(c.x() + 20 + textWidth, c.y() + 10, 50, 50),
                   Remote(card.imageUrl.toStdString(), card.bundle, wanted));
}
}  // namespace

// Rounded up so that a fraction is not cut off: 46.2 becomes 47. The height comes from
// WxChatImages and not from Scene, so a change to the content sizes below must be matched there.
int NSWXChatRecordContentCell::RowHeight(const NSWxChatModel& m) { return int(std::ceil(WxChatImages::CellShowHeight(m))); }

ChatCellScene NSWXChatRecordContentCell::Scene(const NSWxChatModel& m, double W, QStringList* wanted, bool dark) {
    ChatCellScene scene;
    const bool onLeft = ChatBubbleLayout::OnLeft(!m.bFromMe, WritingDirection::Reading() == Qt::RightToLeft);
    const QColor bubbleColor = Qt::white;
    const QColor textColor = m.bDelete ? ChatListColours::DeletedText(bubbleColor) : QColor(Qt::black);
    // Nick and time, the nick towards the picture; each in its own direction, so an Arabic nick
    // does not turn the date around.
    const QString time = WritingDirection::Isolate(CsvFile::TimeText(m.lTime));
    const QString nick = WritingDirection::Isolate(Text(m.csNicek));
    const QString nameLine = m.bFromMe ? time + u' ' + nick : nick + u' ' + time;
    // A first layout with no content, made only to learn where the head picture lies; the text
    // case needs that to work out its greatest width.
    const ChatRowLayout probe = ChatBubbleLayout::Layout(W, kMetrics, onLeft, {});

    // Stays empty when a kind has nothing to show, and then no bubble is set further down.
    QSizeF size;
    QString text;
    switch (m.eType) {
    case kPicture: size = WxChatImages::PicThumSize(m); break;
    case kVideo:
    case kVideo2: size = WxChatImages::ShownVideoSize(m); break;
    case kVoice: size = {25, 16}; break;
    case kCall: {
        // The callback writes to a local that is measured on the next line, so this relies on
        // AnalysisCall running it before it returns.
        m.AnalysisCall([&](const std::string&, const std::string& callText) { text = Text(callText); });
        // The text counts for at most 200 pixels plus 10 of slack, and 25 are added for the icon.
        // A text 80.4 wide gives 90 and a content width of 115; the drawing code takes the 25 off
        // again and has 90 for the text.
        const double t = std::floor(std::min(200.f, MyExtensions::FontPixelWidth(text, kFont, 200)) + 10);
        size = {t + 25, 16};
        break;
    }
    case kLink:
    case kCard: size = {240, 120}; break;
    case kRedPacket: size = ChatImages::BundleImageSize(WxChatImages::RedPacketImageName()); break;
    case kLocation: {
        text = Text(m.Content);
        // The width limit follows the list but does not fall below 40: a list 130 wide would leave
        // 24 and gets 40.
        const QSizeF t = MyExtensions::FontPixelSize(text, kFont, float(std::max(40.0, W - 106)));
        // 16 for the pin and 5 for the gap, the same 21 by which the text is shifted when drawn. A
        // text of 120.3 by 34 gives 142 by 34; a lower text still gets the pin's height of 16.
        size = {std::ceil(t.width()) + 16 + 5, std::max(16.0, std::ceil(t.height()))};
        break;
    }
    case kFile: size = ChatImages::BundleImageSize(QStringLiteral("WxFileIcon")); break;
    default: {
        text = Text(m.AnalysisTXT());
        if (text.isEmpty()) break;
        // At most the width the row height was measured at, so the text always fits its row.
        const double max = onLeft ? W - (probe.head.right() + 35) - 90 : probe.head.left() - 120;
        // If the head ends at 45, a list 330 wide allows 330 - 80 - 90 = 160, and one 500 wide
        // would allow 330 but is held to 250. The lower bound of 20 keeps the width positive in a
        // very narrow list.
        const QSizeF t = MyExtensions::FontPixelSize(text, kFont, float(std::clamp(max, 20.0, kTextWidth)));
        size = {std::max(16.0, std::ceil(t.width()) + 5), std::ceil(t.height())};
        break;
    }
    }
    const ChatRowLayout row = ChatBubbleLayout::Layout(W, kMetrics, onLeft, size);
    QRectF c = row.content;
    // Only the left edge moves to a whole pixel, 120.6 to 120; the width stays as computed.
    c.moveLeft(std::floor(c.left()));
    scene.AddImage(QStringLiteral("head"), row.head,
                   Remote(m.WxHeadImageUrl, QStringLiteral("AddressBookInfo_logo"), wanted));
    const QColor listBackground = ChatListColours::Background(dark);
    scene.AddNameLine(row, nameLine,
                      m.bDelete ? ChatListColours::DeletedText(listBackground) : ChatListColours::SecondaryText(dark), 13);
    scene.tail = ChatBubbleLayout::TailPosition(onLeft, true);
    scene.bubbleColor = bubbleColor;
    scene.grow = (m.eType == kLink || m.eType == kRedPacket) ? 0 : 5;
    if (!size.isEmpty()) scene.bubble = c;

    switch (m.eType) {
    case kPicture:
        scene.AddImage(QStringLiteral("content"), c, WxChatImages::PicThum(m));
        scene.button = c;
        break;
    case kVideo:
    case kVideo2:
        scene.AddImage(QStringLiteral("content"), c, WxChatImages::VideoThum(m));
        // Half of 24 is taken off the centre on both axes: in a thumbnail of 100 by 60 the play
        // sign starts at 38, 18.
        scene.AddImage(QStringLiteral("play"), QRectF(c.center() - QPointF(12, 12), QSizeF(24, 24)),
                       ChatImages::BundleImage(QStringLiteral("play_bt_nor")));
        scene.button = c;
        break;
    case kVoice:
        // The image follows the side the bubble is on, not the sender, because the reading
        // direction also has a say in the side.
        scene.AddImage(QStringLiteral("content"), c,
                       ChatImages::BundleImage(onLeft ? QStringLiteral("wx_voice_1") : QStringLiteral("wx_voice_2")));
        scene.button = c;
        break;
    case kCall: {
        bool voice = false;
        // Zero, an empty text or one that is not a number counts as a video call, since toInt
        // gives 0 for these; so does a callback that never runs.
        m.AnalysisCall([&](const std::string& invite, const std::string&) { voice = QString::fromStdString(invite).toInt() != 0; });
        scene.AddImage(QStringLiteral("icon"), QRectF(c.x(), c.y(), 25, 16),
                       ChatImages::BundleImage(voice ? QStringLiteral("wx_voicecall_2") : QStringLiteral("wx_video_2")));
        scene.AddText(QStringLiteral("content"), QRectF(c.x() + 30, c.y(), c.width() - 25, 16), text, textColor, kFont,
                      Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    case kLink: {
        Card card{Localized(QStringLiteral("WxTypeUrl")), {}, {}, {}, QStringLiteral("wx_url_logo")};
        // Fields the callback does not fill stay empty, and AddCard then shows the bundle picture.
        // The description goes above the title.
        m.AnalysisURL([&](const std::string& description, const std::string& title, const std::string&,
                          const std::string& thumb) {
            card.upper = Text(description);
            card.lower = Text(title);
            card.imageUrl = CsvFile::Text(thumb);
        });
        AddCard(scene, c, card, bubbleColor, wanted);
        break;
    }
    case kCard: {
        Card card{Localized(QStringLiteral("WxTypeBcard")), {}, {}, {}, QStringLiteral("contact_logo")};
        // The id line goes above the nickname, and the head picture takes the place of the
        // bundle's contact image once it is loaded.
        m.AnalysisBcard([&](const std::string& nickname, const std::string& idLine, const std::string& head) {
            card.upper = Text(idLine);
            card.lower = Text(nickname);
            card.imageUrl = CsvFile::Text(head);
        });
        AddCard(scene, c, card, bubbleColor, wanted);
        break;
    }
    case kRedPacket:
        scene.AddImage(QStringLiteral("content"), c, ChatImages::BundleImage(WxChatImages::RedPacketImageName()));
        scene.button = c;
        break;
    case kLocation:
        scene.AddImage(QStringLiteral("icon"), QRectF(c.x(), c.y(), 16, 16), ChatImages::BundleImage(QStringLiteral("wx_pos")));
        scene.AddText(QStringLiteral("content"), QRectF(c.x() + 21, c.y(), c.width() - 21, c.height()), text, textColor,
                      kFont, Qt::AlignLeft | Qt::AlignTop, true);
        break;
    case kFile:
        scene.AddImage(QStringLiteral("content"), c, ChatImages::BundleImage(QStringLiteral("WxFileIcon")));
        scene.button = c;
        break;
    default:
        if (!size.isEmpty())
            scene.AddText(QStringLiteral("content"), c, text, textColor, kFont, Qt::AlignLeft | Qt::AlignTop, true);
        break;
    }
    return scene;
}

bool NSWXChatRecordContentCell::SelectEvent(const NSWxChatModel& m) {
    // True means that the kind has a preview, not that the preview could be opened.
    switch (m.eType) {
    case kPicture: ChatPreviews::OpenPicture(WxChatImages::PicImageFile(m)); return true;
    case kVoice: ChatPreviews::OpenAudio(m.AudioFilePath(), CsvFile::TimeText(m.lTime)); return true;
    case kVideo:
    case kVideo2:
        ChatPreviews::OpenVideo(m.VideoFilePath(), CsvFile::TimeText(m.lTime));
        return true;
    // Kinds without a preview, red packets and files among them, end here, and OpenAt then only
    // writes a log line.
    default: return false;
    }
}

bool NSWXChatRecordContentCell::SceneAt(const QModelIndex& index, const QStyleOptionViewItem& option, bool painting,
                                        ChatCellScene& scene) const {
    const NSWxChatModel* m = MessageAt<NSWxChatModel>(index);
    if (!m) return false;
    QStringList wanted;
    // Addresses are collected only when painting, so a call for any other purpose, such as finding
    // what lies under the mouse, starts no download.
    scene = Scene(*m, option.rect.width(), painting ? &wanted : nullptr, Appearance::IsDark(option.widget));
    // Pictures not there yet are asked for once (the loader keeps one request per address and
    // does not ask again after a failure); the list repaints when one arrives.
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    // Without a view there is nothing to repaint, but the scene is complete and still counts as
    // found.
    if (wanted.isEmpty() || !view) return true;
    QWidget* viewport = view->viewport();
    // Remote pictures go into frames whose size does not depend on them (the head and the card's
    // 50 by 50), so a repaint is enough when one arrives and no row has to be laid out again.
    for (const QString& url : wanted)
        RemoteImageLoader::shared().Fetch(url, viewport, [viewport](const QImage&) { viewport->update(); });
    return true;
}

void NSWXChatRecordContentCell::OpenAt(const QModelIndex& index, QWidget*) {
    const NSWxChatModel* m = MessageAt<NSWxChatModel>(index);
    if (m && !SelectEvent(*m)) qInfo("【日志】预览其他");
}
