/*
 * Parts are appended to one vector and painted in that order, so a later part covers an earlier
 * one where they overlap. Positions stay relative to the cell until PaintScene shifts them to the
 * row's place, which lets the same scene be measured or drawn anywhere. PaintScene saves the
 * painter's state first and restores it last, so font, pen and direction don't leak into the next
 * row.
 */
#include "ChatCellScene.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include "WritingDirection.h"

void ChatCellScene::AddImage(const QString& role, const QRectF& rect, const QImage& image) {
    ChatCellPart p;
    p.kind = ChatCellPart::Image;
    p.role = role;
    p.rect = rect;
    p.image = image;
    parts.push_back(std::move(p));
}

void ChatCellScene::AddText(const QString& role, const QRectF& rect, const QString& text, const QColor& color,
                            int fontPixels, Qt::Alignment align, bool wrap) {
    ChatCellPart p;
    p.kind = ChatCellPart::Text;
    p.role = role;
    p.rect = rect;
    p.text = text;
    p.color = color;
    p.fontPixels = fontPixels;
    p.align = align;
    p.wrap = wrap;
    parts.push_back(std::move(p));
}

void ChatCellScene::AddLine(const QRectF& rect, const QColor& color) {
    ChatCellPart p;
    p.kind = ChatCellPart::Line;
    p.role = QStringLiteral("line");
    p.rect = rect;
    p.color = color;
    parts.push_back(std::move(p));
}

void ChatCellScene::AddNameLine(const ChatRowLayout& row, const QString& text, const QColor& color, int fontPixels) {
    AddText(QStringLiteral("name"), row.name, text, color, fontPixels, row.nameAlignment);
    // This relies on AddText having just appended the name, which makes it the last part; other
    // texts keep the automatic direction.
    parts.back().direction = WritingDirection::Reading();
}

// The pointer leads into the vector, so adding another part can invalidate it.
const ChatCellPart* ChatCellScene::Part(const QString& role) const {
    for (const ChatCellPart& p : parts)
        if (p.role == role) return &p;
    return nullptr;
}

QImage FitImage(const QImage& image, const QSizeF& size) {
    if (image.isNull() || size.isEmpty()) return {};
    // The result can be smaller than the size asked for in one direction: a 100 x 50 image fitted
    // to 40 x 40 becomes 40 x 20. Small images are enlarged.
    return image.scaled(size.toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PaintScene(QPainter* painter, const QRectF& cell, const ChatCellScene& scene) {
    painter->save();
    ChatBubbleLayout::PaintBubble(painter, cell, scene.bubble, scene.grow, scene.tail, scene.bubbleColor);
    // One copy of the painter's font serves all texts; just its pixel size changes from part to
    // part.
    QFont font = painter->font();
    for (const ChatCellPart& p : scene.parts) {
        const QRectF r = p.rect.translated(cell.topLeft());
        switch (p.kind) {
        case ChatCellPart::Image: {
            if (p.image.isNull()) break;
            // Drawn into its rectangle keeping its proportions, centred.
            QSizeF s = p.image.deviceIndependentSize();
            // A 200 x 100 picture in a 40 x 40 rectangle is scaled to 40 x 20, and the centring
            // below leaves 10 above and 10 under it.
            s.scale(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, p.image);
            break;
        }
        case ChatCellPart::Line: painter->fillRect(r, p.color); break;
        case ChatCellPart::Text: {
            font.setPixelSize(p.fontPixels);
            painter->setFont(font);
            painter->setPen(p.color);
            painter->setLayoutDirection(p.direction);
            if (p.wrap) {
                QTextOption option(p.align);
                option.setTextDirection(p.direction);
                // Breaking anywhere is the fallback for a word wider than the rectangle, which
                // would otherwise run past its edge.
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                painter->drawText(r, p.text, option);
            } else {
                // The text is measured with the font just set for this part, so the shortened
                // string matches the width it is drawn at.
                const QString shown = QFontMetricsF(font).elidedText(p.text, Qt::ElideRight, r.width());
                painter->drawText(r, int(p.align) | Qt::TextSingleLine, shown);
            }
            break;
        }
        }
    }
    painter->restore();
}
