/*
 * Paints the rows of a two-level media grid, where a row without a parent is a day header and a
 * row with one is a file. A paint call splits on that test, reads what it needs from MediaDayModel
 * roles, and for a file picks its picture by the look fixed at construction. The rectangles come
 * from small geometry functions that painting shares with callers outside, so a change to one
 * moves both the drawing and the clickable area. They are laid out left to right first, then
 * mirrored.
 */
#include "MediaCellDelegate.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include "Appearance.h"
#include "MediaDayModel.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "RecordCellDelegate.h"
#include "WritingDirection.h"

namespace {
constexpr int kGap = 5;
constexpr int kNameHeight = 20;
constexpr int kIconSize = 48;
const QColor kBorderLight(200, 200, 200);
const QColor kBorderDark(100, 100, 100);
const QColor kGreyText(140, 140, 140);

// Falls back to the light image when the dark one is absent. The result can still be null, so
// callers test it before drawing.
QPixmap CheckMark(bool ticked, bool dark) {
    QPixmap mark = NSImageNamed(RecordCellDelegate::CheckImageName(ticked, dark));
    if (mark.isNull()) mark = NSImageNamed(RecordCellDelegate::CheckImageName(ticked, false));
    return mark;
}

// Reflects the rectangle inside its holder and keeps its width. QRect::right() is the last pixel,
// not one past it: in a header 100 wide from 0, a box at 5 to 24 lands at 0 + 99 - 24 = 75 and
// ends at 94, again 5 pixels from the edge.
QRect Mirrored(const QRect& r, const QRect& within, bool rightToLeft) {
    if (!rightToLeft) return r;
    return QRect(within.left() + within.right() - r.right(), r.top(), r.width(), r.height());
}
}  // namespace

// The loader is not owned. It may be null, and photos then show the text for a missing picture.
MediaCellDelegate::MediaCellDelegate(Look look, ThumbnailLoader* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), m_look(look), m_thumbnails(thumbnails) {}

QSize MediaCellDelegate::ItemSize() const {
    switch (m_look) {
    case Look::Photo: return {125, 156};
    case Look::Video: return {125, 130};
    case Look::Music: return {125, 110};
    }
    return {125, 156};
}

QSize MediaCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!index.parent().isValid()) return {100, kHeaderHeight};
    return ItemSize();
}

// The offsets depend on the heights in ItemSize and on NameRect. A photo ends 4 + 124 = 128 pixels
// down and its name starts at 156 - 24 = 132; the play button of a voice memo ends at 58 + 28 =
// 86, exactly where its name starts. Changing one of these numbers means checking the others.
QRect MediaCellDelegate::ImageRect(const QRect& item, bool rightToLeft) const {
    QRect r;
    switch (m_look) {
    case Look::Photo: r = QRect(item.left() + 8, item.top() + 4, 109, 124); break;
    case Look::Video: r = QRect(item.left() + (item.width() - kIconSize) / 2, item.top() + 28, kIconSize, kIconSize); break;
    case Look::Music: r = QRect(item.left() + (item.width() - 28) / 2, item.top() + 58, 28, 28); break;  // the play button
    }
    return Mirrored(r, item, rightToLeft);
}

QRect MediaCellDelegate::NameRect(const QRect& item, bool rightToLeft) const {
    // bottom() is one less than top plus height, hence the + 1: an item 156 high at 0 gives 155 +
    // 1 - 20 - 4 = 132.
    const QRect r(item.left() + 4, item.bottom() + 1 - kNameHeight - 4, item.width() - 8, kNameHeight);
    return Mirrored(r, item, rightToLeft);
}

QRect MediaCellDelegate::HeaderBoxRect(const QRect& header, bool rightToLeft) {
    const QRect r(header.left() + kGap, header.top() + 22, 20, 20);
    return Mirrored(r, header, rightToLeft);
}

// The font must be the one the title is painted with, which PaintHeader sets to 13 pixels; another
// gives a rectangle that does not match the drawing.
int MediaCellDelegate::HeaderTitleWidth(const QString& title, const QFont& font) {
    return std::max(120, QFontMetrics(font).horizontalAdvance(title) + 8);
}

QRect MediaCellDelegate::HeaderTitleRect(const QRect& header, bool rightToLeft, int titleWidth) {
    const QRect r(header.left() + kGap + 20 + kGap, header.top() + 22, titleWidth, 20);
    return Mirrored(r, header, rightToLeft);
}

bool MediaCellDelegate::isPlaySuffix(const std::string& suffix) {
    // Compared whole and by case, so a suffix must come with its leading "*." and closing ";".
    // That is why aud is listed in two spellings.
    static const char* const kPlay[] = {"*.mp4;", "*.mov;", "*.avi;", "*.wmv;", "*.rmvb;",
                                        "*.3gp;", "*.m4v;", "*.aud;", "*.AUD;"};
    for (const char* s : kPlay)
        if (suffix == s) return true;
    return false;
}

bool MediaCellDelegate::isTextSuffix(const std::string& suffix) { return suffix == "*.txt;" || suffix == "*.text;"; }

void MediaCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view shares this painter between rows, and the functions below change its pen, brush,
    // font and layout direction; restore() keeps that from reaching the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!index.parent().isValid())
        PaintHeader(painter, option, index);
    else
        PaintItem(painter, option, index);
    painter->restore();
}

void MediaCellDelegate::PaintHeader(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    const bool light = Appearance::IsLight(option.widget);
    const QRect box = HeaderBoxRect(option.rect, rtl);
    const QPixmap mark = CheckMark(index.data(MediaDayModel::TickedRole).toBool(), !light);
    // Centred by device-independent size: a 32 pixel mark at ratio 2 counts as 16, where its raw
    // size would shift it.
    if (!mark.isNull())
        p->drawPixmap(box.center() - QPoint(int(mark.deviceIndependentSize().width() / 2),
                                            int(mark.deviceIndependentSize().height() / 2)),
                      mark);
    const QString title = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    font.setPixelSize(13);
    p->setFont(font);
    const QRect text = HeaderTitleRect(option.rect, rtl, HeaderTitleWidth(title, font));
    p->setPen(light ? Qt::black : Qt::white);
    p->setLayoutDirection(WritingDirection::Reading());  // the day next to the box, its count after it
    // AlignAbsolute keeps left and right literal; without it Qt would swap them under a
    // right-to-left layout direction, and the side is already chosen here.
    p->drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), title);
    const int titleEnd = QFontMetrics(font).horizontalAdvance(title) + 4;
    const QPixmap drop = NSImageNamed(QStringLiteral("DropDown"));
    if (!drop.isNull()) {
        // The mark follows the measured title, not its rectangle, which is at least 120 wide: a
        // title of 60 puts it 60 + 4 + 5 = 69 pixels in. From right to left its own width of 14
        // comes off too, since x is its left edge.
        const int x = rtl ? text.right() - titleEnd - kGap - 14 : text.left() + titleEnd + kGap;
        p->drawPixmap(QRect(x, text.top() + 3, 14, 14), drop);
    }
}

void MediaCellDelegate::PaintItem(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The role carries an untyped pointer, so the cast holds only while the model stores an
    // NSFileData there. A null one leaves the cell blank.
    const auto* file = static_cast<const NSFileData*>(index.data(MediaDayModel::FileRole).value<const void*>());
    if (!file) return;
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    const bool light = Appearance::IsLight(option.widget);
    const QRect item = option.rect;
    if (m_look != Look::Photo) {
        p->setPen(QPen(light ? kBorderLight : kBorderDark, 0.5));
        p->setBrush(Qt::NoBrush);
        // The inset of half a pixel keeps the whole stroke within the item, so it does not touch
        // its neighbours.
        p->drawRoundedRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    switch (m_look) {
    case Look::Photo: PaintPicture(p, ImageRect(item, rtl), *file, light); break;
    case Look::Video: PaintIcon(p, ImageRect(item, rtl), *file); break;
    case Look::Music: {
        const QPixmap picture = NSImageNamed(QStringLiteral("music_item"));
        if (!picture.isNull()) p->drawPixmap(QRect(item.left() + (item.width() - 40) / 2, item.top() + 12, 40, 40), picture);
        const QPixmap play = NSImageNamed(QStringLiteral("voice_play"));
        if (!play.isNull()) p->drawPixmap(ImageRect(item, rtl), play);
        break;
    }
    }
    const QString shown = file->ShownName();
    const QString name = m_look == Look::Photo ? MyExtensions::thumb17(shown) : MyExtensions::thumb13(shown);
    PaintName(p, NameRect(item, rtl), name, index.data(MediaDayModel::TickedRole).toBool(), rtl, light);
}

void MediaCellDelegate::PaintPicture(QPainter* p, const QRect& image, const NSFileData& file, bool light) const {
    QImage thumb;
    // m_thumbnails is a QPointer and turns null if the loader is destroyed first, which then
    // counts as Failed.
    const ThumbnailLoader::State state = m_thumbnails ? m_thumbnails->Lookup(file, &thumb) : ThumbnailLoader::State::Failed;
    if (state == ThumbnailLoader::State::Ready) {
        const QSizeF size = thumb.deviceIndependentSize();
        // Drawn at its own size and centred, not stretched: a thumbnail 82 high starts (124 - 82)
        // / 2 = 21 pixels down.
        const QRectF at(image.left() + (image.width() - size.width()) / 2, image.top() + (image.height() - size.height()) / 2,
                        size.width(), size.height());
        p->drawImage(at, thumb);
        return;
    }
    p->setPen(kGreyText);
    QFont font = p->font();
    font.setPixelSize(12);
    p->setFont(font);
    const QString text = state == ThumbnailLoader::State::Loading ? QStringLiteral("加载中...") : Localized(QStringLiteral("找不到资源"));
    p->drawText(image, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void MediaCellDelegate::PaintIcon(QPainter* p, const QRect& image, const NSFileData& file) const {
    if (isPlaySuffix(file.Suffix)) {
        const QPixmap play = NSImageNamed(QStringLiteral("play_bt_hot"));
        if (!play.isNull()) p->drawPixmap(image, play);
        return;
    }
    static QMimeDatabase mimes;
    // Matching by extension goes by the name alone, so painting does not read the file's content.
    const QMimeType type = mimes.mimeTypeForFile(file.ShownName(), QMimeDatabase::MatchExtension);
    // The exact type's icon is tried first, then its generic one, and file_item when the theme has
    // neither.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    const QPixmap pixmap = icon.isNull() ? NSImageNamed(QStringLiteral("file_item")) : icon.pixmap(image.size());
    if (!pixmap.isNull()) p->drawPixmap(image, pixmap);
}

void MediaCellDelegate::PaintName(QPainter* p, const QRect& name, const QString& text, bool ticked, bool rightToLeft,
                                  bool light) const {
    const QPixmap mark = CheckMark(ticked, !light);
    const QRect box(rightToLeft ? name.right() + 1 - kTickSize : name.left(), name.top() + (name.height() - kTickSize) / 2,
                    kTickSize, kTickSize);
    if (!mark.isNull()) p->drawPixmap(box, mark);
    QFont font = p->font();
    font.setPixelSize(12);
    p->setFont(font);
    p->setPen(light ? Qt::black : Qt::white);
    const QRect textRect = rightToLeft ? QRect(name.left(), name.top(), name.width() - kTickSize - 4, name.height())
                                       : QRect(name.left() + kTickSize + 4, name.top(), name.width() - kTickSize - 4, name.height());
    // Measured after the 12 pixel font is set. In an item 125 wide the text gets 117 - 16 - 4 = 97
    // pixels; cutting the middle keeps the start and the end of the name visible.
    const QString shown = p->fontMetrics().elidedText(text, Qt::ElideMiddle, textRect.width());
    p->drawText(textRect, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown);
}
