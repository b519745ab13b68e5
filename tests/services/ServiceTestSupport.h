// What the services' tests share: scratch settings and a bundle of the chosen edition (its
// property list may name addresses, which the offline switch of the test run keeps unused), every
// service address pointed at a local test server, the keys set, and short time-outs.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <vector>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AlertTestSupport.h"
#include "Base64Text.h"
#include "Bundle.h"
#include "LocalHttpServer.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "ReportCipher.h"
#include "ServiceJson.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"
#include "TestWaits.h"
#include "UserActionAnalysis.h"

constexpr const char* kTestReportKey = "0123456789abcdef";
constexpr const char* kTestFeedbackKey = "abcdefghijklmnopqrstuvwxyz012345";
// The time-out of every request of the tests, and how long a test waits for the answer a request
// ends with (a reply, a failure, the time-out).
constexpr int kServiceTimeoutMs = 1500;
constexpr int kReplyWait = TestWaits::Ms(std::chrono::milliseconds(kServiceTimeoutMs));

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
    // The program's own texts and images beside it.
    static const QString original = Bundle::ResourceRoot();
    for (const QString& entry : QDir(original).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("Configuration.plist")) QFile::link(original + u'/' + entry, root + u'/' + entry);
    Bundle::SetResourceRoot(root);
    NSLanguage::SetPreferredLanguages(QStringList{QStringLiteral("en-US")});
    NSLanguage::ResetShareInstance();
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

inline void UseScratchServiceSettings(const QTemporaryDir& dir) {
    NSUserDefaults::SetStorageFile(dir.filePath(QStringLiteral("settings.ini")));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
    ServiceNetwork::SetTimeoutOverride(kServiceTimeoutMs);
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

// The user-action reporter's identity, its reports going to the address.
inline void PointReporterAt(const QString& address) {
    UserActionAnalysis& reporter = UserActionAnalysis::shareInstance();
    reporter.SetDomainName(address);
    reporter.SetAppId(9);
    reporter.SetVersion(QStringLiteral("2.5.1"));
    reporter.SetOS(QStringLiteral("Linux-12"));
    reporter.SetChannelCode(QStringLiteral("7"));
    reporter.SetMachineCode(QStringLiteral("0123456789abcdef"));
}

// Scratch settings, the international edition, and a local server that every service and the
// user-action reporter point at.
inline void UseScratchServices(const QTemporaryDir& dir) {
    UseScratchServiceSettings(dir);
    UseEditionBundle(dir, true);
}
inline std::unique_ptr<LocalHttpServer> StartServicesServer() {
    auto server = std::make_unique<LocalHttpServer>();
    PointServicesAt(server->Address());
    PointReporterAt(server->Address());
    return server;
}

// The JSON text inside a user-action report's body (decrypted with the tests' report key).
inline std::string DecryptedReport(const QByteArray& body) {
    const std::vector<uint8_t> cipher = Base64Decode(body.toStdString());
    std::vector<uint8_t> plain;
    const std::string key = kTestReportKey;
    if (DecryptTelemetryBuffer(cipher, plain, {reinterpret_cast<const uint8_t*>(key.data()), key.size()}) != 0) return {};
    return {plain.begin(), plain.end()};
}

inline std::optional<Json::Value> ReportJson(const QByteArray& body) {
    return ServiceJson::Parse(QByteArray::fromStdString(DecryptedReport(body)));
}

// Answers the next modal alert (shown at once; looked for as long as a test waits for an event,
// TestWaits) with its only button and keeps its informative text.
inline void AnswerNextModal(QString* seen, QDeadlineTimer deadline = QDeadlineTimer(TestWaits::Ms())) {
    QTimer::singleShot(10, [seen, deadline] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *seen = box->informativeText();
            box->buttons().back()->click();
            return;
        }
        if (!deadline.hasExpired()) AnswerNextModal(seen, deadline);
    });
}

