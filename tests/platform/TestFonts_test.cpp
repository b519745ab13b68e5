// The fonts the interface tests paint with: those of the install step's packages and no other,
// however the test is started, so that a font only some machines have (a desktop's extra
// monospace or fallback font) changes no painted pixel; and they are rendered one way, whatever
// the machine's or the user's own font settings say.
#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "QtTestMain.h"

class TestFontsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyTheInstallStepsFontsAreOffered();
    void directionMarksTakeNoFontOfTheirOwn();
    void renderingIsTheBuildsWhateverTheUserSets();
};

void TestFontsTest::onlyTheInstallStepsFontsAreOffered() {
    struct Case {
        const char* family;
        bool offered;
    };
    const Case cases[] = {
        {"DejaVu Sans", true},
        {"DejaVu Serif", true},
        {"DejaVu Sans Mono", true},
        {"Noto Sans CJK SC", true},
        {"Noto Serif CJK JP", true},
        {"Noto Color Emoji", true},
        // Fonts of packages that desktops often have beside them.
        {"Noto Mono", false},
        {"Noto Sans Mono", false},
        {"Droid Sans Fallback", false},
        {"Nimbus Sans", false},
        {"DejaVu Math TeX Gyre", false},
    };
    const QStringList families = QFontDatabase::families();
    for (const Case& c : cases)
        QVERIFY2(families.contains(QLatin1String(c.family)) == c.offered,
                 qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.family), c.offered ? "missing" : "offered")));
}

// A label with its count kept in its own direction: the isolating marks around the count must be
// laid out in the label's font, not in a fallback font whose taller lines move the whole label.
void TestFontsTest::directionMarksTakeNoFontOfTheirOwn() {
    QFont font;
    font.setPixelSize(13);
    const QString family = QFontInfo(font).family();
    const QString label = QStringLiteral("جهات اتصال WeChat(%1%2%3)").arg(QChar(0x2068), QStringLiteral("16"), QChar(0x2069));
    QTextLayout layout(label, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(1000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) QCOMPARE(run.rawFont().familyName(), family);
}

namespace {
struct ConfigFree {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

// A rendering setting of fontconfig: what the build's file gives, and what a user asks for.
struct Setting {
    const char* name;
    int build;
    int user;
    const char* userValue;  // as a configuration file writes it
};
const Setting kSettings[] = {
    {FC_ANTIALIAS, FcTrue, FcFalse, "<bool>false</bool>"},
    {FC_HINTING, FcTrue, FcFalse, "<bool>false</bool>"},
    {FC_HINT_STYLE, FC_HINT_SLIGHT, FC_HINT_FULL, "<const>hintfull</const>"},
    {FC_AUTOHINT, FcFalse, FcTrue, "<bool>true</bool>"},
    {FC_RGBA, FC_RGBA_NONE, FC_RGBA_RGB, "<const>rgb</const>"},
    {FC_LCD_FILTER, FC_LCD_NONE, FC_LCD_LEGACY, "<const>lcdlegacy</const>"},
    {FC_EMBEDDED_BITMAP, FcFalse, FcTrue, "<bool>true</bool>"},
};

// The settings a configuration file gives a 13 px DejaVu Sans (-1 where it gives none).
std::vector<int> RenderingOf(const QByteArray& file) {
    std::unique_ptr<FcConfig, ConfigFree> config(FcConfigCreate());
    std::vector<int> values;
    if (!FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(file.constData()), FcTrue) ||
        !FcConfigBuildFonts(config.get()))
        return values;
    std::unique_ptr<FcPattern, PatternFree> pattern(FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:pixelsize=13")));
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternFree> match(FcFontMatch(config.get(), pattern.get(), &result));
    for (const Setting& s : kSettings) {
        FcValue value;
        const bool given = match && FcPatternGet(match.get(), s.name, 0, &value) == FcResultMatch;
        values.push_back(!given ? -1 : value.type == FcTypeBool ? int(value.u.b) : value.type == FcTypeInteger ? value.u.i : -1);
    }
    return values;
}
}  // namespace

// A user's own font settings that ask for every other way of rendering change nothing in the
// tests: the build's file fixes each setting after the machine's configuration (which reads the
// user's file) has had its say.
void TestFontsTest::renderingIsTheBuildsWhateverTheUserSets() {
    QTemporaryDir xdg;
    QVERIFY(QDir(xdg.path()).mkpath(QStringLiteral("fontconfig")));
    QByteArray user = "<?xml version=\"1.0\"?>\n<fontconfig>\n  <match target=\"font\">\n";
    for (const Setting& s : kSettings)
        user += QByteArray("    <edit name=\"") + s.name + "\" mode=\"assign\">" + s.userValue + "</edit>\n";
    user += "  </match>\n</fontconfig>\n";
    QFile file(xdg.filePath(QStringLiteral("fontconfig/fonts.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(user);
    file.close();
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    // The machine's own main file (where fontconfig looks for it) and the build's.
    FcChar8* machineFile = FcConfigFilename(reinterpret_cast<const FcChar8*>("fonts.conf"));
    const QByteArray machine = machineFile ? QByteArray(reinterpret_cast<const char*>(machineFile)) : QByteArray();
    FcStrFree(machineFile);
    const std::vector<int> userAsked = RenderingOf(machine);
    const std::vector<int> tests = RenderingOf(RECORY_TEST_FONTCONFIG_FILE);
    qputenv("XDG_CONFIG_HOME", before);
    if (before.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(tests.size(), std::size(kSettings));
    for (size_t i = 0; i < std::size(kSettings); ++i)
        QVERIFY2(tests[i] == kSettings[i].build,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kSettings[i].name)).arg(tests[i])));
    // Without the build's file the user's settings would hold (else this machine does not read a
    // user's file, and the check above showed less than it can).
    if (userAsked.size() != std::size(kSettings)) QSKIP("the machine's font configuration cannot be read");
    for (size_t i = 0; i < std::size(kSettings); ++i)
        if (userAsked[i] != kSettings[i].user) QSKIP(qPrintable(QStringLiteral("the machine's configuration does not take the user's %1").arg(QLatin1String(kSettings[i].name))));
}

RECORY_QTEST_MAIN(TestFontsTest)
#include "TestFonts_test.moc"
