/*
 * Draws one message per list row, as a bubble or as a plain note, from the text, alignment, type
 * and deleted state its index supplies. Sizes are estimated from fixed widths per character, not
 * measured in the font: sizeHint takes the height from RowHeight, and paint takes the text width
 * from getFontPixelWidth and fills the row it was given. Both estimates use the same character
 * widths and the same limit, so a change to one has to be made in the other too.
 */
#include "NSSMSListCell.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "BubblePath.h"
#include "ChatBubbleLayout.h"
#include "NSLanguage.h"
#include "RecordTableModel.h"
#include "SmsConversationColumns.h"
#include "TextContrast.h"

namespace {
constexpr double kCorner = 5;
constexpr int kBubbleFontPixels = 14;
constexpr int kNoteFontPixels = 12;

bool isCjk(char16_t u) { return u >= 0x4E01 && u <= 0x9FFE; }
}  // namespace

float NSSMSListCell::getFontPixelWidth(const QString& text) {
    float width = 0;
    // Counts UTF-16 units: two CJK characters and three Latin letters give 40 + 33 = 73, and a
    // character stored as a surrogate pair counts 22.
    for (const QChar c : text) width += isCjk(c.unicode()) ? 20.f : 11.f;
    return std::min(width, kMaxTextWidth);
}

float NSSMSListCell::RowHeight(const QString& text) {
    // 40 holds one line: paint leaves 10 above and below the text, so 20 remain for it. Each
    // further line adds 18.
    float height = 40, width = 0;
    for (const QChar c : text) {
        if (isCjk(c.unicode()))
            width += 20;
        else if (c == u'\n')
            height += 18;
        else
            width += 11;
    }
    // Text exactly as wide as the limit stays on one line; twice the limit goes round once and
    // gives 58.
    while (width > kMaxTextWidth) {
        width -= kMaxTextWidth;
        height += 18;
    }
    return height;
}

bool NSSMSListCell::BubbleOnLeft(qint64 alignment, bool rightToLeft) {
    return ChatBubbleLayout::OnLeft(alignment == 0, rightToLeft);
}

QColor NSSMSListCell::BubbleTextColor(bool sent, bool deleted) {
    // Deleted wins over sent and received.
    if (deleted) return Qt::red;
    return sent ? Qt::white : Qt::black;
}

QSize NSSMSListCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), int(RowHeight(index.data(Qt::DisplayRole).toString()))};
}

void NSSMSListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const qint64 alignment = index.data(SmsMessageColumns::AlignmentRole).toLongLong();
    const bool deleted = index.data(RecordTableModel::DeletedRole).toBool();
    const QRectF cell(option.rect);
    const double W = cell.width(), H = cell.height();
    const double w = getFontPixelWidth(text);

    // The painter is shared with the other rows, so its font, pen and render hints are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = option.font;
    QRectF label;  // bottom-up, inside the cell
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    QColor textColor;
    if (alignment == 0 || alignment == 1) {
        const bool left = BubbleOnLeft(alignment, NSLanguage::shareInstance().Direction() == 1);
        // Both bubbles keep 5 points above and below, so consecutive bubbles never touch.
        const QRectF bubble = left ? QRectF(10, 5, w + 10, H - 10) : QRectF(W - w - 25, 5, w + 15, H - 10);
        // In a cell 400 wide with text of 100, a right bubble spans 275 to 390 and its text 280 to
        // 380; a left one spans 10 to 120 and its text 15 to 115.
        label = left ? QRectF(15, 10, w, H - 20) : QRectF(W - w - 20, 10, w, H - 20);
        const QColor fill = alignment == 1 ? kSentColor : kReceivedColor;
        ChatBubbleLayout::PaintBubble(painter, cell, BubblePath::TopDown(bubble, H), 0,
                                      ChatBubbleLayout::TailPosition(left, false), fill, kCorner);
        // The colour is chosen against the fill, so it has to come after it.
        textColor = TextContrast::Readable(BubbleTextColor(alignment == 1, deleted), fill);
        font.setPixelSize(kBubbleFontPixels);
    } else {
        // A note: no bubble, grey text at the sender's side.
        const qint64 type = index.data(SmsMessageColumns::TypeRole).toLongLong();
        label = QRectF(type == 0 ? 15 : W - w - 15, 10, w, H - 20);
        if (type != 0) align = Qt::AlignRight | Qt::AlignTop;
        textColor = Qt::gray;
        font.setPixelSize(kNoteFontPixels);
    }
    painter->setFont(font);
    painter->setPen(textColor);
    QTextOption wrap(align);
    // Breaks inside a word when it must, so a long word without spaces stays within the label's
    // width.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The label is relative to the cell, so it is flipped to top-down first and then moved to the
    // cell's place in the list.
    painter->drawText(BubblePath::TopDown(label, H).translated(cell.topLeft()), text, wrap);
    painter->restore();
}
