// ChatCellScene: what one chat message row shows, as laid out by a cell (WhatsApp, WeChat): the
// bubble (rectangle, growth, tail, colour), then pictures, texts and divider lines at their
// rectangles, and the rectangle of the row's open button. Cells build a scene from a message and
// the row's width; tests read its geometry; PaintScene draws any scene. Rectangles are top-down
// and relative to the cell. Main thread (painting).
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

#include "ChatBubbleLayout.h"

class QPainter;

struct ChatCellPart {
    enum Kind { Image, Text, Line };
    Kind kind = Text;
    QString role;  // what the part is ("head", "name", "time", "content", "icon", "card", ...)
    QRectF rect;
    QImage image;  // Image
    QString text;  // Text
    QColor color;  // Text, Line
    int fontPixels = 13;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;  // Text: wrapped (else one line, elided at the end)
    // Text: the direction it is laid out in; Auto takes the text's own first strong letter.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
};

struct ChatCellScene {
    QRectF bubble;  // content rectangle the bubble grows around; empty: no bubble
    double grow = 5;
    qint64 tail = 1;  // BubblePosition
    QColor bubbleColor;
    std::vector<ChatCellPart> parts;
    QRectF button;  // the open button; empty when the row has none

    void AddImage(const QString& role, const QRectF& rect, const QImage& image);
    void AddText(const QString& role, const QRectF& rect, const QString& text, const QColor& color, int fontPixels,
                 Qt::Alignment align, bool wrap = false);
    void AddLine(const QRectF& rect, const QColor& color);
    // The row's name line ("name"): one line in the language's reading direction, towards the
    // sender's picture. Values joined into it are isolated by the caller (WritingDirection).
    void AddNameLine(const ChatRowLayout& row, const QString& text, const QColor& color, int fontPixels);
    // The first part of a role, or null.
    const ChatCellPart* Part(const QString& role) const;
};

// Draws the scene into the cell rectangle (bubble first, then the parts in order).
void PaintScene(QPainter* painter, const QRectF& cell, const ChatCellScene& scene);
// An image scaled to fit the size, keeping its proportions (for picture parts).
QImage FitImage(const QImage& image, const QSizeF& size);
