// Configuration: the settings singleton: the statistics channel (Partner), the machine code, the
// WeChat account a scan is limited to (ScanWXid, memory only) and the flags of the first-run guide
// and of the statistics reports, all kept in the user defaults. Lives on the main thread; the
// Save... operations may be called from any thread (user-defaults writes are posted to the main
// thread).
#pragma once

#include <QByteArray>
#include <QString>

#include "SharedInstance.h"

class Configuration : public SharedInstance<Configuration> {
public:
    QString Partner() const { return m_partner; }
    QString MachineCode() const { return m_machineCode; }
    QString ScanWXid() const { return m_scanWXid; }
    void setScanWXid(const QString& wxid) { m_scanWXid = wxid; }

    // The primary network interface's hardware address as six decimal numbers joined by ":"
    // ("0:0:0:0:0:0" when there is none). Never written to the log.
    static QString macAddress();
    static QString MacAddressText(const QByteArray& sixBytes);
    // First 16 digits of the lower-case hex MD5 of the address text.
    static QString MachineCodeFor(const QString& macText);

    bool isGuide() const;
    void SaveGuide();
    bool isStatInstallation() const;
    void SaveStatInstallation();
    bool isStatActive() const;
    void SaveStatActive();
    bool isSoftInstallData_Installation() const;
    void SaveSoftInstallData_Installation();
    bool isSoftInstallData_Active() const;
    void SaveSoftInstallData_Active();

    // Today's date as the date flags store it ("yyyy/MM/dd", local time).
    static QString TodayText();

private:
    friend class SharedInstance<Configuration>;
    Configuration();

    QString m_partner;
    QString m_machineCode;
    QString m_scanWXid;
};
