// NSSMSListCell: paints one message of the messages view as a chat bubble: received messages in
// grey-blue with black text on one side, sent ones in green with white text on the other (the
// sides swap in right-to-left languages), red text for a deleted message, and rows of any other
// alignment as grey notes without a bubble. A text colour that reads below 3:1 on its bubble is
// darkened (TextContrast). Row heights and bubble widths follow the fixed
// character widths below, so a row is as tall as its text needs. Paints only; main thread.
#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

class NSSMSListCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static inline const QColor kSentColor{0, 240, 81};
    static inline const QColor kReceivedColor{228, 229, 235};
    static constexpr float kMaxTextWidth = 370;

    // The bubble's text width: 20 per character of U+4E01..U+9FFE, 11 per other UTF-16 unit
    // (line feeds included), at most 370.
    static float getFontPixelWidth(const QString& text);
    // The row height: 40, plus 18 per line feed, plus 18 per 370 units the width runs over.
    static float RowHeight(const QString& text);
    // Which side a message's bubble takes: true for the left.
    static bool BubbleOnLeft(qint64 alignment, bool rightToLeft);
    // The design's text colour in a bubble (before the readability rule is applied on its fill).
    static QColor BubbleTextColor(bool sent, bool deleted);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
