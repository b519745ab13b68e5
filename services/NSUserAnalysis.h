// NSUserAnalysis: the reporter of the maker's statistics service: install, activity, exit and
// soft-install reports as GET requests whose query (every value percent-encoded) carries the
// machine code, system, processor, version and partner, signed with the MD5 of the edition's
// product id and the time; and a multipart upload of a crash file. Each report ends in a handler
// with YES or NO on the main thread (the crash upload only when a JSON object answers); nothing
// waits. Singleton on the main thread.
#pragma once

#include <QString>
#include <functional>

#include "ServiceNetwork.h"
#include "SharedInstance.h"

class NSUserAnalysis : public SharedInstance<NSUserAnalysis> {
public:
    using Handler = std::function<void(bool)>;
    static constexpr qint64 kMaxUploadBytes = 10 * 1024 * 1024;

    void AppInstalled(Handler handler);
    void AppActive(Handler handler);
    void AppCrash(Handler handler);
    // type 1 install, 3 activity.
    void SoftInstallData(int type, Handler handler);
    // The file part is left out when the file cannot be read or is larger than the bound.
    void AppCrashFile(const QString& fileName, const QString& filePath, Handler handler);
    void GetHttpURL(const QUrl& url, ServiceNetwork::Handler handler);

    // "Linux-<version>", "Linux" when the system names no version.
    static QString GetSysVersion();
    QString CpuModel() const { return m_strCPUModel; }
    QString strCPUModel() const { return m_strCPUModel; }
    void setStrCPUModel(const QString& model) { m_strCPUModel = model; }
    // The processor's model name from /proc/cpuinfo (empty when it names none).
    void CheckCPU();
    // Edition values: "22" international, "105" Chinese.
    static QString ProductId();

    // The reply rules, on their own.
    static bool CodeIsOne(const QByteArray& reply);
    static bool TextIsOne(const QByteArray& reply);
    static std::optional<bool> CodeAsBoolean(const QByteArray& reply);

private:
    friend class SharedInstance<NSUserAnalysis>;
    NSUserAnalysis();
    void Report(const char* path, Handler handler);

    QString m_strCPUModel;
};
