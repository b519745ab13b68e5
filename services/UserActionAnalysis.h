// UserActionAnalysis: the reporter of the maker's user-action service: install and activity
// (product actions), held event records, error texts, feedback, a log file and a dump file. Text
// reports are JSON, encrypted with AES-128 ECB under the report key (a setting) and sent as Base64
// in a POST to an endpoint under the edition's user-action address; the dump goes as a multipart
// form. Nothing waits: every report answers through an optional completion on the main thread
// (YES when the reply's leading number is above 0). The identity is set once at start-up.
// Singleton on the main thread.
#pragma once

#include <QNetworkRequest>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SharedInstance.h"

struct CUserActionLog {
    std::string code;
    std::string value;
    uint32_t times = 0;
    uint32_t mode = 1;  // 1 without value, 2 with value
};

class UserActionAnalysis : public SharedInstance<UserActionAnalysis> {
public:
    using Completion = std::function<void(bool delivered)>;
    static constexpr int kInstall = 1;
    static constexpr int kActivity = 3;
    static constexpr qint64 kMaxUploadBytes = 10 * 1024 * 1024;

    virtual ~UserActionAnalysis() = default;

    void SetDomainName(const QString& address) { m_strDomainName = address; }
    void SetAppId(int id) { m_uAppId = id; }
    void SetOSBit(int bits) { m_uOSBit = bits; }
    void SetChannelCode(const QString& text) { m_strChannelCode = text; }
    void SetVersion(const QString& text) { m_strVersion = text; }
    void SetMachineCode(const QString& text) { m_strMachineCode = text; }
    void SetOS(const QString& text) { m_strOS = text; }
    void SetUserName(const QString& text) { m_strUserName = text; }

    // TypeId 1 install, 3 activity.
    void ProductAction(int typeId, Completion done = {});
    void AddLog(const QString& code, uint32_t times, bool hasValue, const QString& value);
    void ClearLogs() { m_UALogs.clear(); }
    const std::vector<CUserActionLog>& Logs() const { return m_UALogs; }
    // NO at once when no record is held; else the records go (and are dropped whatever the outcome).
    bool EventAction(Completion done = {});
    void ErrorAction(const QString& content, Completion done = {});
    // A missing text leaves its member out; an empty one is sent as "".
    void Feedback(const std::optional<QString>& content, const std::optional<QString>& contact, Completion done);
    // Sends the file "Vizuvu-Dur/Corvan.log" of the data folder as an error text; NO when it is
    // missing, empty or too large.
    bool UploadLogAction();
    // Uploads a dump file as a multipart form; NO when it cannot be read or is too large.
    bool DumpFileAction(const QString& path);
    // The multipart request of a file, and its body; nothing when the file cannot be read or is too large.
    static std::optional<std::pair<QNetworkRequest, QByteArray>> requestWithURl(const QUrl& url, const QString& fileName,
                                                                                const QString& localFilePath,
                                                                                const QByteArray& boundary);
    // Base64 of the encrypted JSON text; "" when the cipher fails (no 16-byte report key).
    std::string EncryEncode(const std::string& json) const;

protected:
    // Called after each delivered report with its action type; does nothing here.
    virtual void RequestEvent(int actionType) {}

private:
    friend class SharedInstance<UserActionAnalysis>;
    UserActionAnalysis() = default;

    void Send(const char* endpoint, const char* logName, int actionType, const std::string& json, Completion done);

    QString m_strDomainName;
    int m_uAppId = 0;
    int m_ActionType = 0;
    int m_uOSBit = 0;
    QString m_strChannelCode;
    QString m_strVersion;
    QString m_strMachineCode;
    QString m_strOS;
    QString m_strUserName;
    std::vector<CUserActionLog> m_UALogs;
};
