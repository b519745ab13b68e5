// The chat bubble outline: radius and tail angle from the rectangle and the requested corner,
// the horn at each of the four corners, the triangle on each side (centred on short sides,
// near the end on tall ones), the corner order of the outline, and that the painter path walks
// through every step's end point in the same bottom-up coordinates.
#include <QTest>
#include <cmath>

#include "BubblePath.h"
#include "QtTestMain.h"

namespace {
bool Near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

// The centres of the full corner arcs of an outline, as corner names, in path order.
QString CornerOrder(const BubbleOutline& o, const QRectF& rect) {
    QString order;
    for (const BubbleStep& s : o.steps) {
        if (s.kind != BubbleStep::Arc) continue;
        const double sweep = std::fmod(s.startDeg - s.endDeg + 360, 360);
        if (std::abs(sweep - 90) > 1e-9) continue;  // part of the horn corner
        const bool left = s.center.x() < rect.center().x(), bottom = s.center.y() < rect.center().y();
        order += left ? (bottom ? "LB " : "LT ") : (bottom ? "RB " : "RT ");
    }
    return order.trimmed();
}
}  // namespace

class BubblePathTest : public QObject {
    Q_OBJECT
private slots:
    void radiusAndTail_data();
    void radiusAndTail();
    void horn_data();
    void horn();
    void triangle_data();
    void triangle();
    void painterPathFollowsTheSteps_data();
    void painterPathFollowsTheSteps();
};

void BubblePathTest::radiusAndTail_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("corner");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("tail");
    QTest::newRow("wide, corner 12: horn 40") << QRectF(0, 0, 100, 60) << 12.0 << 12.0 << 40.0;
    QTest::newRow("wide, corner 20: horn 10") << QRectF(0, 0, 100, 60) << 20.0 << 20.0 << 10.0;
    QTest::newRow("wide, corner 5: triangle") << QRectF(0, 0, 100, 60) << 5.0 << 5.0 << 0.0;
    QTest::newRow("wide, corner 40 capped at half") << QRectF(0, 0, 100, 60) << 40.0 << 30.0 << 10.0;
    QTest::newRow("small, q 0.4: horn 40") << QRectF(0, 0, 20, 20) << 8.0 << 8.0 << 40.0;
    QTest::newRow("small, q 0.25: triangle") << QRectF(0, 0, 20, 20) << 5.0 << 5.0 << 0.0;
    QTest::newRow("middle, q 0.425: horn 10") << QRectF(0, 0, 40, 40) << 17.0 << 17.0 << 10.0;
    QTest::newRow("middle, q 0.3: horn 40") << QRectF(0, 0, 40, 40) << 12.0 << 12.0 << 40.0;
    QTest::newRow("corner 0: sharp") << QRectF(0, 0, 40, 40) << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative corner: sharp") << QRectF(0, 0, 20, 20) << -3.0 << 0.0 << 0.0;
}

void BubblePathTest::radiusAndTail() {
    QFETCH(QRectF, rect);
    QFETCH(double, corner);
    QFETCH(double, radius);
    QFETCH(double, tail);
    const BubbleOutline o = BubblePath::makeBubble(rect, corner, 3);
    QCOMPARE(o.radius, radius);
    QCOMPARE(o.tailAngle, tail);
    QCOMPARE(o.steps.front().kind, BubbleStep::Move);
    QCOMPARE(o.steps.back().kind, BubbleStep::Close);
}

void BubblePathTest::horn_data() {
    QTest::addColumn<double>("corner");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("hornCentre");
    QTest::addColumn<double>("footFrom");  // angle of the line's end (the first foot point)
    QTest::addColumn<double>("footTo");    // angle where the last arc ends (the second)
    QTest::addColumn<QString>("corners");
    // A 100 x 60 rectangle at (10, 20).
    QTest::newRow("1, t 40") << 12.0 << qint64(1) << QPointF(0, 80) << QPointF(22, 68) << 130.0 << 170.0 << "RT RB LB";
    QTest::newRow("2, t 40") << 12.0 << qint64(2) << QPointF(0, 20) << QPointF(22, 32) << -170.0 << -130.0 << "LT RT RB";
    QTest::newRow("3, t 40") << 12.0 << qint64(3) << QPointF(120, 80) << QPointF(98, 68) << 10.0 << 50.0 << "RB LB LT";
    QTest::newRow("4, t 40") << 12.0 << qint64(4) << QPointF(120, 20) << QPointF(98, 32) << -50.0 << -10.0 << "LB LT RT";
    QTest::newRow("3, t 10") << 20.0 << qint64(3) << QPointF(120, 80) << QPointF(90, 60) << 40.0 << 50.0 << "RB LB LT";
    QTest::newRow("other positions act as 1") << 20.0 << qint64(9) << QPointF(0, 80) << QPointF(30, 60) << 130.0 << 140.0
                                              << "RT RB LB";
}

void BubblePathTest::horn() {
    QFETCH(double, corner);
    QFETCH(qint64, position);
    QFETCH(QPointF, tip);
    QFETCH(QPointF, hornCentre);
    QFETCH(double, footFrom);
    QFETCH(double, footTo);
    QFETCH(QString, corners);
    const QRectF rect(10, 20, 100, 60);
    const BubbleOutline o = BubblePath::makeBubble(rect, corner, position);
    QVERIFY(o.tailAngle > 0);
    QVERIFY(Near(o.tip, tip));
    QVERIFY(Near(o.steps[0].point, tip));
    QCOMPARE(o.steps[1].kind, BubbleStep::Line);
    QVERIFY(Near(o.steps[1].point, BubblePath::PointAt(hornCentre, o.radius, footFrom)));
    const BubbleStep& lastArc = o.steps[o.steps.size() - 2];
    QCOMPARE(lastArc.kind, BubbleStep::Arc);
    QVERIFY(Near(lastArc.center, hornCentre));
    QCOMPARE(lastArc.endDeg, footTo);
    QCOMPARE(CornerOrder(o, rect), corners);
}

void BubblePathTest::triangle_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("tipX");
    QTest::addColumn<QString>("corners");
    const double s = 50.0 / 30;  // min(10, (60 - 2 * 5) / 30)
    QTest::newRow("tall, 3: near the top") << QRectF(0, 0, 100, 60) << qint64(3) << 60 - 5 - s - 10 << 60 - 5 - s << 110.0
                                          << "RB LB LT RT";
    QTest::newRow("tall, 4: near the bottom") << QRectF(0, 0, 100, 60) << qint64(4) << 5 + s << 5 + s + 10 << 110.0
                                             << "RB LB LT RT";
    QTest::newRow("tall, 1") << QRectF(0, 0, 100, 60) << qint64(1) << 60 - 5 - s - 10 << 60 - 5 - s << -10.0
                            << "LT RT RB LB";
    QTest::newRow("tall, 2") << QRectF(0, 0, 100, 60) << qint64(2) << 5 + s << 5 + s + 10 << -10.0 << "LT RT RB LB";
    // The message cell's left bubble on a 40-point row: 30 high, the base centred.
    QTest::newRow("short, 2: centred") << QRectF(10, 5, 32, 30) << qint64(2) << 15.0 << 25.0 << 0.0 << "LT RT RB LB";
    // A short side without room: the base runs past the straight part, still centred.
    QTest::newRow("short, 4: past the corners") << QRectF(0, 0, 40, 16) << qint64(4) << 3.0 << 13.0 << 50.0
                                                << "RB LB LT RT";
}

void BubblePathTest::triangle() {
    QFETCH(QRectF, rect);
    QFETCH(qint64, position);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, tipX);
    QFETCH(QString, corners);
    const BubbleOutline o = BubblePath::makeBubble(rect, 5, position);
    QCOMPARE(o.tailAngle, 0.0);
    QVERIFY(Near(o.tip, {tipX, (low + high) / 2}));
    const bool right = position >= 3;
    const double side = right ? rect.x() + rect.width() : rect.x();
    // Right side: tip, lower end, corners, upper end; left side: tip, upper end, corners, lower end.
    QVERIFY(Near(o.steps[1].point, {side, right ? low : high}));
    QVERIFY(Near(o.steps[o.steps.size() - 2].point, {side, right ? high : low}));
    QCOMPARE(CornerOrder(o, rect), corners);
}

void BubblePathTest::painterPathFollowsTheSteps_data() {
    QTest::addColumn<double>("corner");
    QTest::addColumn<qint64>("position");
    for (qint64 p = 1; p <= 4; ++p) {
        QTest::addRow("horn 40, %lld", p) << 12.0 << p;
        QTest::addRow("horn 10, %lld", p) << 20.0 << p;
        QTest::addRow("triangle, %lld", p) << 5.0 << p;
    }
    QTest::newRow("sharp") << 0.0 << qint64(4);
}

// Each step's end point is where the painter path stands after it (within the painter path's
// curve approximation): the arcs run the right way round in bottom-up coordinates.
void BubblePathTest::painterPathFollowsTheSteps() {
    QFETCH(double, corner);
    QFETCH(qint64, position);
    const BubbleOutline full = BubblePath::makeBubble(QRectF(10, 20, 100, 60), corner, position);
    BubbleOutline partial = full;
    for (size_t i = 0; i + 1 < full.steps.size(); ++i) {
        partial.steps.assign(full.steps.begin(), full.steps.begin() + qsizetype(i + 1));
        const QPointF at = partial.Path().currentPosition();
        QVERIFY2(std::abs(at.x() - full.steps[i].point.x()) < 0.01 && std::abs(at.y() - full.steps[i].point.y()) < 0.01,
                 qPrintable(QString("step %1").arg(i)));
    }
    // Closed, and the tip is the outline's outermost point on its side.
    const QRectF bounds = full.Path().boundingRect();
    QVERIFY(std::abs((position >= 3 ? bounds.right() : bounds.left()) - full.tip.x()) < 1e-6);
    // Drawn through the cell transform, bottom-up y = 20 lands 20 points above a cell's bottom.
    QCOMPARE(BubblePath::CellTransform(QRectF(0, 100, 300, 80)).map(QPointF(10, 20)), QPointF(10, 160));
}

RECORY_QTEST_MAIN(BubblePathTest)
#include "BubblePath_test.moc"
