/*
 * Builds a bubble as a list of move, line, arc and close steps, then turns the list into a painter
 * path. makeBubble() fixes the radius, lets TailAngle() choose the kind of tail from it, and hands
 * a Builder to Horn() or Triangle(), which start at the tip and go round clockwise.
 * BubbleOutline::Path() replays the steps. A side between two corners has no step of its own:
 * arcTo() joins the end of one arc to the start of the next.
 */
#include "BubblePath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTail = 10;         // the tip's distance from the rectangle; a triangle's base
constexpr double kCos50 = 0.6427876096865393;
constexpr double kSin50 = 0.766044443118978;

// The values index kStart and kEnd in Builder::Full(), so the order here and in both tables must
// stay the same.
enum class Corner { LB, LT, RT, RB };

struct Corners {
    QPointF LB, LT, RT, RB;
    double r;
    QPointF Center(Corner c) const {
        switch (c) {
        case Corner::LB: return LB;
        case Corner::LT: return LT;
        case Corner::RT: return RT;
        case Corner::RB: return RB;
        }
        return LB;
    }
};

// The full corner arcs, clockwise.
constexpr double kStart[] = {-90, 180, 90, 0};
// RB ends at 270, the same point as -90; Path() takes 360 off the sweep of 270 and gets the
// clockwise -90 of the other corners.
constexpr double kEnd[] = {-180, 90, 0, 270};

class Builder {
public:
    // Keeps a reference, so the corners must outlive the builder.
    explicit Builder(const Corners& corners) : m_c(corners) {}
    void Move(QPointF p) { Point(BubbleStep::Move, p); }
    void Line(QPointF p) { Point(BubbleStep::Line, p); }
    void Arc(Corner c, double start, double end) {
        BubbleStep s;
        s.kind = BubbleStep::Arc;
        s.center = m_c.Center(c);
        s.radius = m_c.r;
        s.startDeg = start;
        s.endDeg = end;
        s.point = BubblePath::PointAt(s.center, s.radius, end);
        m_steps.push_back(s);
    }
    void Full(Corner c) { Arc(c, kStart[int(c)], kEnd[int(c)]); }
    // Ends the list with a step back to the first point and moves it out, so it is called once,
    // after the last arc or line.
    std::vector<BubbleStep> Finish() {
        Point(BubbleStep::Close, m_steps.empty() ? QPointF() : m_steps.front().point);
        return std::move(m_steps);
    }

private:
    void Point(BubbleStep::Kind kind, QPointF p) {
        BubbleStep s;
        s.kind = kind;
        s.point = p;
        m_steps.push_back(s);
    }

    const Corners& m_c;
    std::vector<BubbleStep> m_steps;
};

qint64 NormalPosition(qint64 position) {
    return (position == 2 || position == 3 || position == 4) ? position : 1;
}

// The horn's two edges meet one corner circle t degrees apart, and the first and last arcs leave
// that gap open. Position 1 with t 40 goes from the tip to LT at 130, clockwise to 90, round the
// other corners, then on LT from 180 to 170, where closing returns to the tip. The other positions
// mirror these angles, with the arcs ordered so that the path stays clockwise.
void Horn(Builder& b, const QRectF& rect, double t, qint64 position, const Corners& c, QPointF& tip) {
    const double minX = rect.x(), minY = rect.y(), maxX = rect.x() + rect.width(), maxY = rect.y() + rect.height();
    switch (position) {
    case 2:
        tip = {minX - kTail, minY};
        b.Move(tip);
        b.Line(BubblePath::PointAt(c.LB, c.r, -(130 + t)));
        // With t 40 this runs from -170 to 180; Path() turns the difference of 350 into a sweep of
        // -10.
        b.Arc(Corner::LB, -(130 + t), 180);
        b.Full(Corner::LT); b.Full(Corner::RT); b.Full(Corner::RB);
        b.Arc(Corner::LB, -90, -130);
        break;
    case 3:
        tip = {maxX + kTail, maxY};
        b.Move(tip);
        b.Line(BubblePath::PointAt(c.RT, c.r, 50 - t));
        b.Arc(Corner::RT, 50 - t, 0);
        b.Full(Corner::RB); b.Full(Corner::LB); b.Full(Corner::LT);
        b.Arc(Corner::RT, 90, 50);
        break;
    case 4:
        tip = {maxX + kTail, minY};
        b.Move(tip);
        b.Line(BubblePath::PointAt(c.RB, c.r, -50));
        b.Arc(Corner::RB, -50, -90);
        b.Full(Corner::LB); b.Full(Corner::LT); b.Full(Corner::RT);
        b.Arc(Corner::RB, 0, -(50 - t));
        break;
    default:
        tip = {minX - kTail, maxY};
        b.Move(tip);
        b.Line(BubblePath::PointAt(c.LT, c.r, 130));
        b.Arc(Corner::LT, 130, 90);
        b.Full(Corner::RT); b.Full(Corner::RB); b.Full(Corner::LB);
        b.Arc(Corner::LT, 180, 130 + t);
        break;
    }
}

void Triangle(Builder& b, const QRectF& rect, qint64 position, const Corners& c, QPointF& tip) {
    const double minX = rect.x(), minY = rect.y(), maxX = rect.x() + rect.width(), maxY = rect.y() + rect.height();
    const double h = rect.height(), r = c.r;
    const double straight = h - 2 * r;
    double low, high;
    if (h <= 30) {
        // A low side gets its base in the middle; the radius cancels out, as r + s is h / 2 - 5.
        // With h 30 and r 5, s is 5 and the base runs from 10 to 20 above minY.
        const double s = (straight - kTail) / 2;
        low = minY + r + s;
        high = maxY - r - s;
    } else {
        // On a taller side the base sits s past the corner arc at the tail's end: h 60 and r 5
        // leave 50 straight, so s is about 1.67; from 300 straight on it stays at 10.
        const double s = std::min(10.0, straight / 30);
        if (position == 2 || position == 4) {
            low = minY + r + s;
            high = low + kTail;
        } else {
            high = maxY - r - s;
            low = high - kTail;
        }
    }
    const bool right = position == 3 || position == 4;
    tip = {right ? maxX + kTail : minX - kTail, (low + high) / 2};
    b.Move(tip);
    // A right tail goes on to the base's low end and a left tail to its high end, so both outlines
    // run clockwise like the corner arcs.
    if (right) {
        b.Line({maxX, low});
        b.Full(Corner::RB); b.Full(Corner::LB); b.Full(Corner::LT); b.Full(Corner::RT);
        b.Line({maxX, high});
    } else {
        b.Line({minX, high});
        b.Full(Corner::LT); b.Full(Corner::RT); b.Full(Corner::RB); b.Full(Corner::LB);
        b.Line({minX, low});
    }
}

}  // namespace

namespace BubblePath {

// Up to m 50 the ratio of the capped radius decides, above that the requested corner. With m 40, r
// 12 gives 0.3 and so 40, r 18 gives 0.45 and so 10, and r 5 gives 0.125 and a triangle. With m
// 100, corners from 10 to 15 give 40, larger ones 10 and smaller ones a triangle.
double TailAngle(double m, double r, double corner) {
    const double q = m > 0 ? r / m : 0;
    if (m < 30) return (q > 0.33 && q <= 0.5) ? 40 : 0;
    if (m <= 50) {
        if (q > 0.2 && q < 0.4) return 40;
        if (q >= 0.4 && q <= 0.5) return 10;
        return 0;
    }
    if (corner >= 10 && corner <= 15) return 40;
    if (corner > 15) return 10;
    return 0;
}

QPointF PointAt(const QPointF& center, double radius, double degrees) {
    double c, s;
    // Comparing exactly works here, since Horn() passes these angles as whole numbers, which a
    // double holds exactly.
    if (degrees == 50 || degrees == -50 || degrees == 130 || degrees == -130) {
        c = (std::abs(degrees) == 50 ? kCos50 : -kCos50);
        s = degrees > 0 ? kSin50 : -kSin50;
    } else {
        const double a = degrees * std::numbers::pi / 180;
        c = std::cos(a);
        s = std::sin(a);
    }
    return {center.x() + radius * c, center.y() + radius * s};
}

BubbleOutline makeBubble(const QRectF& rect, double corner, qint64 position) {
    position = NormalPosition(position);
    const double w = rect.width(), h = rect.height();
    const double m = std::min(w, h);
    BubbleOutline out;
    // Capped at half the smaller side, so that the corner centres can meet but not cross: a side
    // of 40 with corner 30 gives 20. TailAngle() takes the capped value, so this comes first.
    out.radius = corner > 0 ? std::min(corner, m / 2) : 0;
    out.tailAngle = TailAngle(m, out.radius, corner);
    const double r = out.radius;
    const double minX = rect.x(), minY = rect.y(), maxX = minX + w, maxY = minY + h;
    const Corners corners{{minX + r, minY + r}, {minX + r, maxY - r}, {maxX - r, maxY - r}, {maxX - r, minY + r}, r};
    Builder b(corners);
    if (out.tailAngle > 0)
        Horn(b, rect, out.tailAngle, position, corners, out.tip);
    else
        Triangle(b, rect, position, corners, out.tip);
    out.steps = b.Finish();
    return out;
}

// Maps y to cell.y + height - y: in a cell at 100 that is 60 high, 0 goes to 160 and 60 to 100.
QTransform CellTransform(const QRectF& cell) {
    return QTransform(1, 0, 0, -1, cell.x(), cell.y() + cell.height());
}

// Its own inverse, so it also turns top-down into bottom-up: in a cell 60 high, a rectangle 40
// high at y 8 moves to 12, and one at 12 back to 8.
QRectF TopDown(const QRectF& bottomUp, double cellHeight) {
    return {bottomUp.x(), cellHeight - bottomUp.y() - bottomUp.height(), bottomUp.width(), bottomUp.height()};
}

}  // namespace BubblePath

QPainterPath BubbleOutline::Path() const {
    QPainterPath path;
    for (const BubbleStep& s : steps) {
        switch (s.kind) {
        case BubbleStep::Move: path.moveTo(s.point); break;
        case BubbleStep::Line: path.lineTo(s.point); break;
        case BubbleStep::Close: path.closeSubpath(); break;
        case BubbleStep::Arc: {
            // A corner of radius 0 is its point (the painter path skips empty arcs).
            if (s.radius <= 0) {
                path.lineTo(s.point);
                break;
            }
            // Clockwise in bottom-up coordinates; the painter path's angles count the other way.
            double sweep = s.endDeg - s.startDeg;
            while (sweep > 0) sweep -= 360;
            const QRectF box(s.center.x() - s.radius, s.center.y() - s.radius, 2 * s.radius, 2 * s.radius);
            // Both signs flip because arcTo() takes angles for y growing downwards, while the
            // steps count them for y growing upwards.
            path.arcTo(box, -s.startDeg, -sweep);
            break;
        }
        }
    }
    return path;
}
