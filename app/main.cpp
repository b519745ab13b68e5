// The program: reads its command line, applies the data location, hands control to the
// application delegate and, when the event loop has ended, gives reports on their way a short
// bound and lets the workers end before the application object goes.
//   recory [--data-dir DIR]        (or RECORY_DATA_DIR=DIR)
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "AppDelegate.h"
#include "DataLocation.h"
#include "MediaPreviews.h"
#include "MirroredMenuStyle.h"
#include "ResultViewRegistration.h"
#include "ServiceNetwork.h"
#include "SharedInstance.h"
#include "NSTextFieldExpansion.h"
#include "ShellTexts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ShellTexts::BundleName());
    QCoreApplication::setApplicationVersion(ShellTexts::BundleShortVersion());

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Finds and recovers data from iPhone backups."));
    cli.addHelpOption();
    cli.addVersionOption();
    cli.addOption({QString::fromLatin1(DataLocation::kOption),
                   QStringLiteral("Use DIR as the data location; backups are listed from DIR/MobileSync/Backup "
                                  "(also: environment variable %1).")
                       .arg(QLatin1String(DataLocation::kEnvironmentVariable)),
                   QStringLiteral("DIR")});
    cli.process(app);
    if (const auto folder = DataLocation::Requested(app.arguments(), qEnvironmentVariable(DataLocation::kEnvironmentVariable))) {
        const QString error = DataLocation::Use(*folder);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "recory: %s\n", qPrintable(error));
            return 2;
        }
    }

    QApplication::setQuitOnLastWindowClosed(true);
    MirroredMenuStyle::Install();  // menu texts read from the right in Arabic and Hebrew
    NSTextFieldExpansion::InstallCopyPasteKeys();
    RegisterResultViews();
    int result = 0;
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        result = QApplication::exec();
    }
    // Reports still on their way get a short moment; nothing waits longer for a server.
    ServiceNetwork::WaitForPending(2000);
    // The device and engine workers end, and the preview and service windows close, while the
    // application object still exists.
    MediaPreviews::CloseAll();
    SharedInstances::ResetAll();
    std::fflush(stdout);
    std::fflush(stderr);
    return result;
}
