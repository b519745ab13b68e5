// BubblePath: the outline of a chat bubble, shared by the message, WhatsApp and WeChat cells. A
// rounded rectangle with a tail on one side: a horn at a corner (tail angle 40 or 10) or a
// triangle on a side (tail angle 0), chosen from the rectangle's size and the requested corner.
// Coordinates are bottom-up (y grows upwards, minY is the bottom edge), as the cells lay out;
// the painter maps them with one transform (CellTransform). Arcs run clockwise. Pure; any thread.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <vector>

// Where the tail sits: left side towards maxY (1), left towards minY (2), right towards maxY (3),
// right towards minY (4). Every other value acts as 1.
enum BubblePosition : qint64 { kBubbleLeftTop = 1, kBubbleLeftBottom = 2, kBubbleRightTop = 3, kBubbleRightBottom = 4 };

struct BubbleStep {
    enum Kind { Move, Line, Arc, Close };
    Kind kind = Move;
    QPointF point;    // Move, Line: the target; Arc: the arc's end point
    QPointF center;   // Arc
    double radius = 0;
    double startDeg = 0;  // Arc, counter-clockwise from the positive x axis
    double endDeg = 0;    // Arc, reached clockwise from startDeg
};

struct BubbleOutline {
    double radius = 0;     // corner radius r
    double tailAngle = 0;  // 40 or 10: a horn; 0: a triangle
    QPointF tip;           // the tail's tip, 10 points outside the rectangle
    std::vector<BubbleStep> steps;

    // The outline as a painter path in the same bottom-up coordinates.
    QPainterPath Path() const;
};

namespace BubblePath {
// The bubble outline of a rectangle (bottom-up), a requested corner radius and a tail position.
BubbleOutline makeBubble(const QRectF& rect, double corner, qint64 position);
// The tail angle rule alone (m = the smaller side, r = the radius used, c = the requested corner).
double TailAngle(double m, double r, double corner);
// The point at an angle (degrees) on a circle; 50-degree multiples use the fixed cosine and sine.
QPointF PointAt(const QPointF& center, double radius, double degrees);
// The transform that draws bottom-up coordinates into a top-down cell rectangle.
QTransform CellTransform(const QRectF& cell);
// A bottom-up rectangle inside a cell of the given height, as a top-down rectangle.
QRectF TopDown(const QRectF& bottomUp, double cellHeight);
}  // namespace BubblePath
