// Bottom-up frames: placement in both writing directions, after parent resizes, in flipped parents.
#include <QTest>
#include <QWidget>

#include "QtTestMain.h"
#include "UnflippedFrame.h"

class UnflippedFrameTest : public QObject {
    Q_OBJECT
private slots:
    void placesFramesInBothDirectionsAndFollowsParentResizes();
    void flippedParentCountsFromTheTop();
    void frameOfAPlainWidgetReadsBottomUp();
};

void UnflippedFrameTest::placesFramesInBothDirectionsAndFollowsParentResizes() {
    struct Case {
        bool rightToLeft;
        NSRect frame;
        QSize parentBefore, parentAfter;
        QRect before, after;
    };
    const Case cases[] = {
        // 30 points above the bottom edge stays 30 points above it when the parent grows.
        {false, {10, 30, 100, 20}, {400, 300}, {500, 400}, {10, 250, 100, 20}, {10, 350, 100, 20}},
        // Mirrored by hand: x = parent width - x - width, recomputed by the layout after a resize.
        {true, {10, 30, 100, 20}, {400, 300}, {500, 400}, {290, 250, 100, 20}, {390, 350, 100, 20}},
        // Fractional frames round their edges, so neighbours meet.
        {false, {0.5, 0.25, 99.75, 10.5}, {200, 100}, {200, 50}, {1, 89, 99, 11}, {1, 39, 99, 11}},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.resize(c.parentBefore);
        parent.show();  // a hidden widget defers its resize events until shown
        QWidget child(&parent);
        auto layOut = [&] {
            NSRect f = c.frame;
            if (c.rightToLeft) f.x = UnflippedFrame::MirroredX(parent.width(), f.x, f.width);
            UnflippedFrame::SetFrame(&child, f);
        };
        layOut();
        QCOMPARE(child.geometry(), c.before);
        parent.resize(c.parentAfter);
        QCoreApplication::sendPostedEvents();
        if (c.rightToLeft) layOut();  // a right-to-left layout mirrors again for the new width
        QCOMPARE(child.geometry(), c.after);
        NSRect kept = UnflippedFrame::Frame(&child);
        QCOMPARE(kept.y, c.frame.y);
    }
}

void UnflippedFrameTest::flippedParentCountsFromTheTop() {
    QWidget parent;
    parent.setProperty("NSFlipped", true);
    parent.resize(200, 100);
    QWidget child(&parent);
    UnflippedFrame::SetFrame(&child, {5, 10, 50, 20});
    QCOMPARE(child.geometry(), QRect(5, 10, 50, 20));
    parent.resize(200, 300);
    QCOMPARE(child.geometry(), QRect(5, 10, 50, 20));
}

void UnflippedFrameTest::frameOfAPlainWidgetReadsBottomUp() {
    QWidget parent;
    parent.resize(100, 100);
    QWidget child(&parent);
    child.setGeometry(10, 70, 20, 10);
    QCOMPARE(UnflippedFrame::Frame(&child), (NSRect{10, 20, 20, 10}));
    UnflippedFrame::SetOrigin(&child, 0, 0);
    QCOMPARE(child.geometry(), QRect(0, 90, 20, 10));
}

RECORY_QTEST_MAIN(UnflippedFrameTest)
#include "UnflippedFrame_test.moc"
