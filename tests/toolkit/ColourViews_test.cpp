// Colour views paint the right colours in the light and the dark appearance, and repaint in the
// other colours when the appearance switches (single pixels of grab()).
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "Appearance.h"
#include "BDTableRowView.h"
#include "ColorHex.h"
#include "FixedColorView.h"
#include "NSViewColor.h"
#include "QtTestMain.h"
#include "TableRowStyleDelegate.h"
#include "TextContrast.h"
#include "ViewLayer.h"
#include "ZZProgressView.h"

namespace {
QColor PixelAt(QWidget& w, QPoint p) { return w.grab().toImage().pixelColor(p); }
QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

void UseAppearance(const QString& name) { Appearance::shared().SetForcedName(name); }

}  // namespace

class ColourViewsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { UseAppearance(QString()); }
    void colorFromHexText();
    void unreadableTextTakesAReadableColourOfItsHue();
    void fixedViewsFollowTheAppearance();
    void configurableViewUsesTheDarkNameTest();
    void rowsPaintTheirLookAndSelection();
    void progressBarKeepsItsWhiteTextsReadableInTheDark();
};

void ColourViewsTest::colorFromHexText() {
    struct Case {
        QString text;
        QColor expected;
    };
    const QColor blue(23, 157, 250);
    const Case cases[] = {
        {"179dfa", blue},   {"179DFA", blue}, {" 179dfa\n", blue},       {"#179dfa", Qt::white},
        {"fffff", Qt::white}, {"", Qt::white},  {"179dfa80", Qt::white}, {"zz9dfa", QColor(0, 157, 250)},
    };
    for (const Case& c : cases) {
        QCOMPARE(ColorHex(c.text), c.expected);
        QCOMPARE(ColorHex(c.text).alphaF(), 1.0f);
    }
}

void ColourViewsTest::fixedViewsFollowTheAppearance() {
    struct Case {
        std::function<QWidget*()> make;
        QPoint at;
        QColor light, dark;
    };
    const Case cases[] = {
        {[] { return new NSWhiteAquaDark; }, {20, 20}, Rgb(255, 255, 255), Rgb(33, 34, 35)},
        {[] { return new NSBlueAquaDark; }, {20, 20}, Rgb(241, 246, 250), Rgb(33, 34, 35)},
        {[] { return new NSViewFileTypeColorDarkTitle; }, {5, 5}, Rgb(255, 255, 255), Rgb(50, 50, 50)},
        // The top point is the line, the rest the body.
        {[] { return new NSViewFileTypeColorDarkContent; }, {20, 0}, Rgb(200, 200, 200), Rgb(255, 255, 255)},
        {[] { return new NSViewFileTypeColorDarkContent; }, {20, 20}, Rgb(255, 255, 255), Rgb(50, 50, 50)},
        // Framed box with inset 1: the frame on the edge, the inside within.
        {[] { return new NSViewColorWhitebox; }, {0, 20}, Rgb(197, 197, 197), Rgb(197, 197, 197)},
        {[] { return new NSGrayAquaDark; }, {20, 20}, Rgb(245, 245, 245), Rgb(33, 34, 35)},
        {[] { return new MainViewColor; }, {20, 20}, Rgb(239, 239, 239), Rgb(239, 239, 239)},
        // Thumbnail box: 4 in from the sides, 28 up from the bottom (widget is 60 high).
        {[] { return new ThumbnailItemView; }, {4, 20}, Rgb(225, 225, 225), Rgb(225, 225, 225)},
        {[] { return new ThumbnailItemView; }, {20, 20}, Rgb(245, 245, 245), Rgb(245, 245, 245)},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.setStyleSheet("background: rgb(1,2,3)");
        parent.resize(60, 60);
        QWidget* view = c.make();
        view->setParent(&parent);
        view->setGeometry(0, 0, 60, 60);
        parent.show();
        UseAppearance(Appearance::kAqua);
        QCOMPARE(PixelAt(*view, c.at), c.light);
        UseAppearance(Appearance::kDarkAqua);  // no notification handling of the view's own
        QCOMPARE(PixelAt(*view, c.at), c.dark);
    }
}

void ColourViewsTest::configurableViewUsesTheDarkNameTest() {
    struct Case {
        QString appearance;
        bool setLight, setDark;
        QColor expected;  // (1,2,3) = nothing painted over the parent
    };
    const QColor parentColour = Rgb(1, 2, 3);
    const Case cases[] = {
        {"NSAppearanceNameAqua", true, true, Rgb(10, 20, 30)},
        {"NSAppearanceNameDarkAqua", true, true, Rgb(200, 100, 50)},
        {"NSAppearanceNameVibrantLight", true, true, Rgb(10, 20, 30)},  // no "Dark" in the name: light
        {"NSAppearanceNameDarkAqua", true, false, Rgb(10, 20, 30)},
        {"NSAppearanceNameDarkAqua", false, true, parentColour},  // only the dark colour: nothing painted
        {"NSAppearanceNameAqua", false, true, parentColour},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, parentColour);
        parent.setPalette(pal);
        parent.resize(50, 50);
        auto* view = new NSViewColor(&parent);
        view->setGeometry(0, 0, 50, 50);
        if (c.setLight) view->setBackgroundColor(Rgb(10, 20, 30));
        if (c.setDark) view->setBackgroundColorDark(Rgb(200, 100, 50));
        parent.show();
        UseAppearance(c.appearance);
        QCOMPARE(parent.grab().toImage().pixelColor(25, 25), c.expected);
    }

    // Border: only on a layer-backed view; a width of 0 keeps the layer's width.
    QWidget parent;
    parent.resize(50, 50);
    auto* view = new NSViewColor(&parent);
    view->setGeometry(0, 0, 50, 50);
    view->setMiaobianW(2);
    view->setMiaobianColor(Rgb(255, 0, 0));
    view->setMiaobianColorDark(Rgb(0, 0, 255));
    parent.show();
    UseAppearance(Appearance::kDarkAqua);
    view->grab();
    QVERIFY(!ViewLayer::Of(view, false));
    ViewLayer* layer = ViewLayer::Of(view);
    view->grab();
    QCOMPARE(layer->borderWidth(), 2.0);
    QCOMPARE(*layer->borderColor(), Rgb(0, 0, 255));
    QCOMPARE(parent.grab().toImage().pixelColor(0, 25), Rgb(0, 0, 255));
    view->setMiaobianW(0);
    view->grab();
    QCOMPARE(layer->borderWidth(), 2.0);
}

void ColourViewsTest::rowsPaintTheirLookAndSelection() {
    QStandardItemModel model(3, 2);
    QTableView table;
    table.setModel(&model);
    table.resize(300, 200);
    table.setShowGrid(false);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* selection = new BDTableRowView(&table);
    table.setItemDelegate(selection);
    table.show();
    table.selectRow(1);
    const auto pixelOfRow = [&](int row) {
        const QRect cell = table.visualRect(model.index(row, 0));
        return table.viewport()->grab().toImage().pixelColor(cell.center() + QPoint(20, 0));
    };
    UseAppearance(Appearance::kAqua);
    QCOMPARE(pixelOfRow(1), Rgb(210, 233, 255));
    UseAppearance(Appearance::kDarkAqua);
    QCOMPARE(pixelOfRow(1), Rgb(100, 100, 100));
    selection->setColorDarkAqua(Rgb(1, 100, 200));
    QCOMPARE(pixelOfRow(1), Rgb(1, 100, 200));
    selection->setSelectionHighlightStyle(BDTableRowView::HighlightStyle::None);
    QVERIFY(!selection->SelectionColor(false));
    QCOMPARE(pixelOfRow(1), pixelOfRow(0));  // drawn as an unselected row

    table.setItemDelegate(new NSTableRowViewGray(&table));
    QCOMPARE(pixelOfRow(1), Rgb(244, 245, 246));  // no system highlight over the row look
    QCOMPARE(pixelOfRow(2), Rgb(244, 245, 246));
}

// The device name and the progress line are white in the dark appearance; on the filled and the
// empty part of the bar they must reach 4.5:1.
void ColourViewsTest::progressBarKeepsItsWhiteTextsReadableInTheDark() {
    UseAppearance(Appearance::kDarkAqua);
    ZZProgressView bar;
    bar.resize(1000, 50);
    bar.setTotatProgress(100);
    bar.setProgress(45, QString());
    const QImage picture = bar.grab().toImage();
    const QColor filled = picture.pixelColor(100, 25);
    const QColor empty = picture.pixelColor(900, 25);
    QVERIFY(filled != empty);  // the fill still shows
    QVERIFY2(TextContrast::Ratio(Qt::white, filled) >= 4.5, qPrintable(filled.name()));
    QVERIFY2(TextContrast::Ratio(Qt::white, empty) >= 4.5, qPrintable(empty.name()));
}

// A text colour under 3:1 on its background is replaced by one of the same hue reaching 4.5:1
// (lighter on dark, darker on light); a readable one is kept as it is.
void ColourViewsTest::unreadableTextTakesAReadableColourOfItsHue() {
    QCOMPARE(qRound(TextContrast::Ratio(Qt::white, Qt::black)), 21);
    QCOMPARE(qRound(TextContrast::Ratio(Qt::red, Rgb(33, 34, 35)) * 100), 399);  // the tables' dark back
    struct Case {
        QColor text, background;
        bool kept;
    };
    const Case cases[] = {
        {Qt::red, Rgb(33, 34, 35), true},      // deleted record on the dark table
        {Qt::red, Qt::white, true},            // deleted record on the light table
        {Qt::red, Rgb(100, 100, 100), false},  // deleted record on the dark selection
        {Qt::red, Rgb(0, 240, 81), false},     // deleted message in a sent bubble
        {Qt::white, Rgb(0, 240, 81), false},   // sent bubble text
        {Qt::blue, Rgb(30, 31, 32), false},    // a dark hue on a dark back
    };
    for (const Case& c : cases) {
        const QColor shown = TextContrast::Readable(c.text, c.background);
        const QString what = c.text.name() + " on " + c.background.name() + " -> " + shown.name();
        QVERIFY2((shown == c.text) == c.kept, qPrintable(what));
        QVERIFY2(TextContrast::Ratio(shown, c.background) >= (c.kept ? 3.0 : 4.5), qPrintable(what));
        if (c.text.hslSaturation() > 0) QVERIFY2(shown.hslHue() == c.text.hslHue(), qPrintable(what));
    }
}

RECORY_QTEST_MAIN(ColourViewsTest)
#include "ColourViews_test.moc"
