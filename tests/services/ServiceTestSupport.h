// What the services' tests share: scratch settings and a bundle of the chosen edition (its
// property list may name addresses, which the offline switch of the test run keeps unused), every
// service address pointed at a local test server, the keys set, and short time-outs.
// Main thread only.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Bundle.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"

constexpr const char* kTestReportKey = "0123456789abcdef";
constexpr const char* kTestFeedbackKey = "abcdefghijklmnopqrstuvwxyz012345";

// A bundle whose Configuration names the edition and the default addresses of a real build.
inline void UseEditionBundle(const QTemporaryDir& dir, bool international) {
    const QString root = dir.filePath(international ? QStringLiteral("intl") : QStringLiteral("cn"));
    QDir().mkpath(root);
    QFile plist(root + QStringLiteral("/Configuration.plist"));
    if (!plist.open(QIODevice::WriteOnly)) qFatal("cannot write the test bundle");
    plist.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>International</key><integer>%1</integer>"
                               "<key>Partner</key><string>7</string>"
                               "<key>UserActionAddress</key><string>https://never.invalid</string>"
                               "</dict></plist>\n")
                    .arg(international ? 1 : 0)
                    .toUtf8());
    plist.close();
    Bundle::SetResourceRoot(root);
    NSLanguage::ResetShareInstance();
    NSLanguage::shareInstance();
}

inline void UseScratchServiceSettings(const QTemporaryDir& dir) {
    NSUserDefaults::SetStorageFile(dir.filePath(QStringLiteral("settings.ini")));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
    ServiceNetwork::SetTimeoutOverride(1500);
}

// Every address at the server; the keys of the tests.
inline void PointServicesAt(const QString& address) {
    NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
    for (const char* key : {ServiceSettings::kUserActionAddress, ServiceSettings::kStatisticsAddress,
                            ServiceSettings::kUpdateAddress, ServiceSettings::kProductDownloadAddress,
                            ServiceSettings::kFeedbackAddress})
        d.setString(QString::fromLatin1(key), address);
    d.setString(QString::fromLatin1(ServiceSettings::kReportKey), QString::fromLatin1(kTestReportKey));
    d.setString(QString::fromLatin1(ServiceSettings::kFeedbackKey), QString::fromLatin1(kTestFeedbackKey));
    d.setString(QString::fromLatin1(ServiceSettings::kUploadServiceKey), QStringLiteral("demopublickey"));
}
