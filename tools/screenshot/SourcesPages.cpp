// Screenshot pages of the device and backup sources: the device page with a phone and without,
// the data-kind selection page, the backup list over two made-up backups (and the named one),
// the progress page,
// the trust prompt and the folder access window. Phones come from a scripted backend; the
// backups are written into a scratch folder that the list reads as the system's.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>

#include "DeviceAuthorizationMessageWindow.h"
#include "DeviceManage.h"
#include "FakeDeviceBackend.h"
#include "NSBackUpView.h"
#include "NSDeviceLinkView.h"
#include "NSPermissionsWindow.h"
#include "NSiTunesView.h"
#include "SampleScan.h"
#include "ScreenshotRegistry.h"

namespace {

// Holds a page's controller and shows its view over the whole holder; the controller goes
// first, then the view with the holder.
class PageHolder : public QWidget {
public:
    PageHolder(std::unique_ptr<QObject> controller, QWidget* view) : m_controller(std::move(controller)) {
        view->setParent(this);
        m_view = view;
    }
    ~PageHolder() override { m_controller.reset(); }

protected:
    void resizeEvent(QResizeEvent*) override { m_view->setGeometry(rect()); }

private:
    std::unique_ptr<QObject> m_controller;
    QWidget* m_view;
};

template <class Controller>
std::unique_ptr<QWidget> Keep(std::unique_ptr<Controller> controller, QWidget* view) {
    return std::make_unique<PageHolder>(std::move(controller), view);
}

void UseScriptedPhones() {
    static const bool installed = [] {
        DeviceManage::SetDeviceBackendFactory([] { return std::make_unique<FakeDeviceBackend>(); });
        return true;
    }();
    (void)installed;
}

std::shared_ptr<DeviceInfo> Phone() {
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Anna's iPhone", "00008030-001A2B3C4D5E6F70", "F17ZK2ABCD12", "iPhone12,1", "00008030", "17.2");
    return info;
}

void WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) QTextStream(&f) << text;
}

QString InfoPlist(const QString& name, const QString& serial, const QString& date) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>Device Name</key><string>%1</string><key>Serial Number</key><string>%2</string>"
               "<key>Product Type</key><string>iPhone12,1</string><key>Product Version</key><string>16.4</string>"
               "<key>Last Backup Date</key><date>%3</date></dict></plist>\n")
        .arg(name, serial, date);
}

// Two backups under <scratch>/MobileSync/Backup, read as the system's folder of backups, and the
// named backup's own files (its property lists and manifest) beside them.
void MakeScratchBackups() {
    static QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.path().toUtf8());
    const QString root = scratch.path() + QStringLiteral("/MobileSync/Backup");
    if (SampleScan::OfGivenBackup()) {
        const QDir given(QString::fromStdString(SampleScan::Shared().Device()->BackUpPath));
        const QString copy = root + u'/' + given.dirName();
        QDir().mkpath(copy);
        for (const QString& file : given.entryList(QDir::Files)) QFile::copy(given.filePath(file), copy + u'/' + file);
    }
    const struct {
        const char* folder;
        const char* name;
        const char* serial;
        const char* date;
    } backups[] = {{"00008030-001A2B3C4D5E6F70", "Anna's iPhone", "F17ZK2ABCD12", "2024-03-02T09:15:00Z"},
                   {"c5b1e7f0a9d84b2c9e2f3a4b5c6d7e8f90a1b2c3", "Work phone", "DNPX3LL9HG7F", "2023-11-20T18:40:00Z"}};
    for (const auto& b : backups) {
        const QString dir = root + u'/' + QLatin1String(b.folder);
        QDir().mkpath(dir);
        WriteText(dir + QStringLiteral("/Info.plist"),
                  InfoPlist(QString::fromUtf8(b.name), QLatin1String(b.serial), QLatin1String(b.date)));
    }
}

const ScreenshotPage kDevicePhone("sources.device-phone", {900, 600}, [] {
    UseScriptedPhones();
    auto page = std::make_unique<NSDeviceLinkView>();
    QWidget* view = page->view();
    page->UpdateLanguage();
    page->SetDeviceInfo(Phone());
    return Keep(std::move(page), view);
});

const ScreenshotPage kDeviceWaiting("sources.device-waiting", {900, 600}, [] {
    UseScriptedPhones();
    auto page = std::make_unique<NSDeviceLinkView>();
    QWidget* view = page->view();
    page->UpdateLanguage();
    page->AnimationPlay();
    page->AnimationPlay();
    return Keep(std::move(page), view);
});

const ScreenshotPage kSelection("sources.selection", {900, 600}, [] {
    UseScriptedPhones();
    auto page = std::make_unique<NSSelectRecoryFileTypeView>();
    QWidget* view = page->view();
    page->SetDeviceInfo(QString());
    page->SetBackButtonVisible(true);
    page->TypeBox(6)->click();
    return Keep(std::move(page), view);
});

const ScreenshotPage kBackupList("sources.backup-list", {900, 600}, [] {
    UseScriptedPhones();
    MakeScratchBackups();
    auto page = std::make_unique<NSiTunesView>();
    QWidget* view = page->view();
    page->LoadiTunesData();
    // The rows arrive from the page's loader thread; its last reply always comes.
    while (page->IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    page->UpdateLanguage();
    return Keep(std::move(page), view);
});

const ScreenshotPage kProgress("sources.progress", {900, 600}, [] {
    UseScriptedPhones();
    auto page = std::make_unique<NSBackUpView>();
    QWidget* view = page->view();
    page->UpdateLanguage();
    page->setNProgress(40);
    return Keep(std::move(page), view);
});

const ScreenshotPage kTrust("sources.trust-prompt", {700, 470}, [] {
    return PictureOf(DeviceAuthorizationMessageWindow::shareInstance().window());
});

const ScreenshotPage kFolderAccess("sources.folder-access", {760, 430}, [] {
    static NSPermissionsWindow window;
    return PictureOf(window.window());
});

}  // namespace
