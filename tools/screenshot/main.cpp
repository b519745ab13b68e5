// screenshot: saves a PNG of a registered page in a given language and appearance.
//   screenshot --list
//   screenshot --page NAME [--language en|zh-Hans|ar|<code>] [--appearance light|dark]
//              [--size WxH] [--backup FOLDER] --out FILE.png
//   screenshot --all DIR [--language ...] [--appearance ...]   (every page into DIR)
// With --backup FOLDER (a backup of either layout) every page that shows scan results shows that
// backup's, scanned where it lies, instead of the sample's or made-up records.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>

#include "Alert.h"
#include "Appearance.h"
#include "MirroredMenuStyle.h"
#include "PictureJobs.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "SampleScan.h"
#include "ScreenshotRegistry.h"

std::map<QString, ScreenshotPageInfo>& ScreenshotRegistry::Pages() {
    static std::map<QString, ScreenshotPageInfo> pages;
    return pages;
}

namespace {

qint64 LanguageCode(const QString& given) {
    bool number = false;
    const qint64 code = given.toLongLong(&number);
    if (number) return code;
    return NSLanguage::CodeForFolder(given);
}

QPalette PaletteFor(bool dark) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QPalette p = fusion->standardPalette();
    if (!dark) return p;
    const QColor window(40, 41, 42), base(30, 31, 32), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));  // as a dark system theme: 5:1 on the base
    p.setColor(QPalette::Highlight, QColor(0, 122, 204));
    return p;
}

bool Save(const QString& name, const ScreenshotPageInfo& page, QSize size, const QString& out) {
    std::unique_ptr<QWidget> widget = page.make();
    if (!widget) return false;
    widget->resize(size.isValid() ? size : page.size);
    widget->show();
    Settle();
    // Pictures are decoded off the main thread once painting asks for them: each is waited for
    // (its helper's limits end a decode that does not end), then handed over and shown.
    widget->grab();
    PictureJobs::WaitForDone(-1);
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(out, "PNG");
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(out));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("RECORY_SERVICES_OFFLINE", "1");  // the pictures' start-ups send no reports
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    MirroredMenuStyle::Install();
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOptions({{"list", "List the pages."},
                    {"page", "Page to open.", "name"},
                    {"all", "Save every page into a folder.", "folder"},
                    {"language", "Language folder or code (default en).", "language", "en"},
                    {"appearance", "light or dark (default light).", "appearance", "light"},
                    {"size", "Size WxH instead of the page's own.", "size"},
                    {"backup", "Show the scan of this backup folder instead of the sample.", "folder"},
                    {"out", "PNG file to write.", "file"}});
    cli.process(app);
    auto& pages = ScreenshotRegistry::Pages();
    if (cli.isSet("list")) {
        for (const auto& [name, page] : pages) std::printf("%s\n", qPrintable(name));
        return 0;
    }

    // Settings go to a scratch file: a screenshot never changes the user's.
    QTemporaryDir scratch;
    NSUserDefaults::SetStorageFile(scratch.filePath("defaults.ini"));
    const qint64 code = LanguageCode(cli.value("language"));
    if (code < 0) {
        std::fprintf(stderr, "unknown language %s\n", qPrintable(cli.value("language")));
        return 2;
    }
    NSLanguage::shareInstance().setLanguage(code);
    // As the program does: alerts read in the language's direction.
    Alert::SetLayoutDirection(NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight);
    const bool dark = cli.value("appearance") == "dark";
    QApplication::setPalette(PaletteFor(dark));
    Appearance::shared().SetForcedName(dark ? Appearance::kDarkAqua : Appearance::kAqua);

    if (cli.isSet("backup")) {
        SampleScan::UseBackup(cli.value("backup"));
        if (const std::string error = SampleScan::Shared().Error(); !error.empty()) {
            std::fprintf(stderr, "the backup %s cannot be shown: %s\n", qPrintable(cli.value("backup")),
                         error.c_str());
            return 1;
        }
    }
    QSize size;
    if (cli.isSet("size")) {
        const QStringList wh = cli.value("size").split('x');
        if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (cli.isSet("all")) {
        QDir().mkpath(cli.value("all"));
        bool ok = true;
        for (const auto& [name, page] : pages) {
            const QString file = QString("%1/%2-%3-%4.png").arg(cli.value("all"), name, cli.value("language"),
                                                                 cli.value("appearance"));
            ok = Save(name, page, size, file) && ok;
        }
        return ok ? 0 : 1;
    }
    const auto it = pages.find(cli.value("page"));
    if (it == pages.end() || !cli.isSet("out")) {
        std::fprintf(stderr, "need --page with a registered name (see --list) and --out\n");
        return 2;
    }
    return Save(it->first, it->second, size, cli.value("out")) ? 0 : 1;
}
