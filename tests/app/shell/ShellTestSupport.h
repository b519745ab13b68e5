// What the shell tests share besides the page rig: a results page that records what the home
// window hands it, a backup tool that runs until it is stopped, a backup written by the fixture
// builder, and a person's click on an item of a list. Main thread only.
#pragma once

#include <QAbstractItemView>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "BackupBuilder.h"
#include "HomeResultsPage.h"
#include "PageTestSupport.h"

class RecordingResultsPage : public HomeResultsPage {
public:
    QWidget* view() override { return m_view; }  // the home window takes it
    void StartScan(std::shared_ptr<const DeviceInfo> info, const SelectionArray& selection) override {
        started.emplace_back(std::move(info), selection);
    }
    void UpdateLanguage() override { ++languageUpdates; }
    void StopForQuit() override { ++quitStops; }
    void GoBack() const { BackHome(); }

    std::vector<std::pair<std::shared_ptr<const DeviceInfo>, SelectionArray>> started;
    int languageUpdates = 0;
    int quitStops = 0;

private:
    QWidget* m_view = new QWidget;
};

inline QString& WaitingBackupToolPidFile() {
    static QString file;
    return file;
}

// Points the backup tool at a script that writes its process id and waits until it is ended,
// and the program's own backups at a scratch cache folder.
inline void UseWaitingBackupTool(const QTemporaryDir& dir) {
    const QString tool = dir.filePath(QStringLiteral("waiting-backup-tool"));
    WaitingBackupToolPidFile() = dir.filePath(QStringLiteral("waiting-backup-tool.pid"));
    QFile f(tool);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the backup tool");
    f.write("#!/bin/sh\necho $$ > \"$WAITING_TOOL_PID\"\nexec sleep 60\n");
    qputenv("WAITING_TOOL_PID", WaitingBackupToolPidFile().toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RECORY_IDEVICEBACKUP2", tool.toUtf8());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
}

// The process id of the waiting tool's last run; 0 before one wrote it.
inline qint64 WaitingBackupToolPid() {
    QFile f(WaitingBackupToolPidFile());
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

// A readable backup in the folder, as the backup list reads it.
inline std::shared_ptr<DeviceInfo> FixtureBackup(const QString& folder) {
    BackupBuilder builder;
    builder.SetDevice({.sProductVersion = "12.4"});
    builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", "\xff\xd8\xff\xe0 picture");
    const FixtureResult written = builder.WriteManifestDbBackup(folder.toStdString());
    if (!written.ok) qFatal("fixture: %s", written.error.c_str());
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Test Phone", "fixture", "SN", "iPhone9,1", "", "12.4");
    info->AnalysisBackup(folder.toStdString());
    return info;
}

inline SelectionArray PhotosOnly() { return SelectionOf({0}); }

// A person's click in the middle of an item of a list or table.
inline void ClickItem(QAbstractItemView* view, const QModelIndex& index) {
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

inline std::shared_ptr<DeviceInfo> Phone(const std::string& udid) {
    auto info = std::make_shared<DeviceInfo>();
    info->SaveDeviceInfo("Phone " + udid, udid, "SN" + udid, "iPhone12,1", "00008030", "17.2");
    return info;
}
