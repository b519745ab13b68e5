// Appearance names: the two tests, the forced name, and the palette's lightness.
#include <QApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Appearance.h"
#include "QtTestMain.h"
#include "TestWaits.h"

// Checks how an appearance name is judged light or dark, and where the current name comes from.
// The one shared Appearance follows the application palette until a name is forced on it, and a
// name set on a widget goes before the forced one. Forced name and palette outlive a test
// function, so the functions that change them end with no forced name and a light palette.
class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void namesAreJudgedByTheTwoTests();
    void forcedNameWinsAndPaletteDecidesOtherwise();
    void widgetsMayCarryTheirOwnName();
};

void AppearanceTest::namesAreJudgedByTheTwoTests() {
    // Two flags for each name, since the tests are not opposites: the high contrast name fails
    // both.
    struct Case {
        const char* name;
        bool light, dark;
    };
    const Case cases[] = {
        {"NSAppearanceNameAqua", true, false},
        {"NSAppearanceNameDarkAqua", false, true},
        {"NSAppearanceNameVibrantLight", false, false},  // dark for the light test, light for the dark test
        {"NSAppearanceNameVibrantDark", false, true},
        {"NSAppearanceNameAccessibilityHighContrastAqua", false, false},
    };
    for (const Case& c : cases) {
        QCOMPARE(Appearance::IsLightName(c.name), c.light);
        QCOMPARE(Appearance::IsDarkName(c.name), c.dark);
    }
}

void AppearanceTest::forcedNameWinsAndPaletteDecidesOtherwise() {
    Appearance& a = Appearance::shared();
    QSignalSpy changed(&a, &Appearance::changed);
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QApplication::setPalette(light);
    QCOMPARE(a.name(), Appearance::kAqua);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    QApplication::setPalette(dark);  // arrives as a palette change event
    QCOMPARE(a.name(), Appearance::kDarkAqua);
    // name() already answers from the new palette, but the signal may need a turn of the event
    // loop, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), TestWaits::Ms());
    QCOMPARE(changed.last().first().toString(), Appearance::kDarkAqua);

    a.SetForcedName(Appearance::kAqua);
    QCOMPARE(a.name(), Appearance::kAqua);
    // An empty name lifts the force, and the palette, still dark, decides again.
    a.SetForcedName(QString());
    QCOMPARE(a.name(), Appearance::kDarkAqua);
    QApplication::setPalette(light);
}

void AppearanceTest::widgetsMayCarryTheirOwnName() {
    Appearance::shared().SetForcedName(Appearance::kAqua);
    QWidget outer;
    QWidget inner(&outer);
    QVERIFY(Appearance::IsLight(&inner));
    // inner has no name of its own, so its answer comes from its parent.
    outer.setProperty("NSAppearanceName", Appearance::kDarkAqua);
    QVERIFY(Appearance::IsDark(&inner));
    QVERIFY(!Appearance::IsLight(&inner));
    Appearance::shared().SetForcedName(QString());
}

RECORY_QTEST_MAIN(AppearanceTest)
#include "Appearance_test.moc"
