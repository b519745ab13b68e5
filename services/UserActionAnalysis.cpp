/*
 * Gathers the identity set at start-up and the caller's data into reports and posts them to the
 * user-action service. The text reports each build a JSON object and pass it to Send, which
 * encrypts it, posts it and judges the reply; a delivered one reaches RequestEvent first and the
 * completion second. Event records pile up in m_UALogs until EventAction takes them all in one
 * report. The dump file takes its own way: a multipart form whose reply is ignored. The address
 * has to be set before the first report, because an empty one is refused by ServiceNetwork and
 * ends as not delivered.
 */
#include "UserActionAnalysis.h"

#include <json/json.h>

#include <QFile>
#include <QStandardPaths>

#include "Base64Text.h"
#include "EngineLog.h"
#include "MultipartBody.h"
#include "ReportCipher.h"
#include "ServiceJson.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"
#include "TextHelpers.h"

namespace {
std::string Utf8(const QString& text) { return text.toStdString(); }

void Log(const char* logName, const QString& text) {
    EngineLog(QStringLiteral("[%1]ProductAction - %2").arg(QLatin1String(logName), text).toStdString());
}

// The whole file when it is readable and not larger than the bound.
std::optional<QByteArray> ReadBounded(const QString& path, qint64 bound) {
    QFile file(path);
    // The size is tested before reading, and one byte more than the bound is asked for, so a file
    // that grows in between is still caught. With a bound of 10485760 a file of exactly that size
    // passes, while reading 10485761 bytes gives nothing. An empty file passes too, as an empty
    // array.
    if (!file.open(QIODevice::ReadOnly) || file.size() > bound) return std::nullopt;
    QByteArray bytes = file.read(bound + 1);
    if (bytes.size() > bound) return std::nullopt;
    return bytes;
}
}  // namespace

std::string UserActionAnalysis::EncryEncode(const std::string& json) const {
    // Latin-1 gives one byte for each character, so the key's length in characters is the length
    // the cipher sees.
    const QByteArray key = ServiceSettings::Value(ServiceSettings::kReportKey).toLatin1();
    std::vector<uint8_t> cipher;
    const auto* bytes = reinterpret_cast<const uint8_t*>(json.data());
    if (EncryptTelemetryBuffer({bytes, json.size()}, cipher,
                               {reinterpret_cast<const uint8_t*>(key.constData()), size_t(key.size())}) != 0)
        return {};
    return Base64Encode(cipher);
}

// The closure outlives this call: the object must still exist when the reply comes, and `logName`
// is kept as a bare pointer, which the string literals passed here satisfy. The action type is
// captured instead of read back from m_ActionType, since another report may have changed that
// member meanwhile.
void UserActionAnalysis::Send(const char* endpoint, const char* logName, int actionType, const std::string& json,
                              Completion done) {
    m_ActionType = actionType;
    const QByteArray body = QByteArray::fromStdString(EncryEncode(json));
    QNetworkRequest request = ServiceNetwork::Request(
        ServiceNetwork::Address(m_strDomainName, u'/' + QString::fromLatin1(endpoint)), ServiceNetwork::kReportTimeoutMs);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    ServiceNetwork::Send(request, "POST", body, [this, logName, actionType, done](const ServiceNetwork::Reply& reply) {
        bool delivered = false;
        // The HTTP status plays no part in the verdict; the body decides. A reply of "1" is
        // delivered, while "0" or "-3" is logged as an error, and a missing or empty reply as
        // unknownError.
        if (!reply.received || reply.body.isEmpty()) {
            Log(logName, QStringLiteral("unknownError"));
        } else if (LeadingIntegerValue(reply.body.toStdString()) <= 0) {
            // The first 200 bytes are enough for the log and keep a long error page out of it.
            Log(logName, QStringLiteral("Error:%1").arg(QString::fromUtf8(reply.body.left(200))));
        } else {
            RequestEvent(actionType);
            delivered = true;
        }
        if (done) done(delivered);
    });
}

void UserActionAnalysis::ProductAction(int typeId, Completion done) {
    Json::Value root;
    root["AppId"] = m_uAppId;
    root["OsBit"] = m_uOSBit;
    root["TypeId"] = typeId;
    root["ChannelCode"] = Utf8(m_strChannelCode);
    root["Version"] = Utf8(m_strVersion);
    root["MachineCode"] = Utf8(m_strMachineCode);
    root["Os"] = Utf8(m_strOS);
    // The type id doubles as the action type, so RequestEvent receives 1 for an install and 3 for
    // activity, beside the fixed 5, 6 and 8 of the other text reports.
    Send("action.ashx", "ProductAction", typeId, ServiceJson::Styled(root), std::move(done));
}

void UserActionAnalysis::AddLog(const QString& code, uint32_t times, bool hasValue, const QString& value) {
    // Records are not merged: the same code added twice gives two entries, each with its own
    // count. The value is stored even when `hasValue` is false, and then mode 1 marks it as not
    // meant.
    m_UALogs.push_back({Utf8(code), Utf8(value), times, hasValue ? 2u : 1u});
}

bool UserActionAnalysis::EventAction(Completion done) {
    // On this path the completion is not called, so a caller that waits for it must look at the
    // returned value.
    if (m_UALogs.empty()) return false;
    Json::Value logs(Json::arrayValue);
    for (const CUserActionLog& record : m_UALogs) {
        Json::Value item;
        item["Code"] = record.code;
        item["Value"] = record.value;
        item["Times"] = record.times;
        item["Mode"] = record.mode;
        logs.append(item);
    }
    Json::Value root;
    root["AppId"] = m_uAppId;
    root["OsBit"] = m_uOSBit;
    root["Version"] = Utf8(m_strVersion);
    root["Username"] = Utf8(m_strUserName);
    root["MachineCode"] = Utf8(m_strMachineCode);
    root["Logs"] = logs;
    // The records are already copied into `root`. Clearing before the send means that a record
    // added while the report is under way belongs to the next one and is not wiped by this one.
    ClearLogs();
    Send("event.ashx", "EventAction", 5, ServiceJson::Styled(root), std::move(done));
    return true;
}

void UserActionAnalysis::ErrorAction(const QString& content, Completion done) {
    Json::Value root;
    root["AppId"] = m_uAppId;
    root["Version"] = Utf8(m_strVersion);
    root["Os"] = Utf8(m_strOS);
    root["OsBit"] = m_uOSBit;
    root["Content"] = Utf8(content);
    Send("error.ashx", "ErrorAction", 6, ServiceJson::Styled(root), std::move(done));
}

void UserActionAnalysis::Feedback(const std::optional<QString>& content, const std::optional<QString>& contact,
                                  Completion done) {
    Json::Value root;
    root["AppId"] = m_uAppId;
    root["Version"] = Utf8(m_strVersion);
    if (content) root["Content"] = Utf8(*content);
    if (contact) root["Contact"] = Utf8(*contact);
    Send("suggest.ashx", "Feedback", 8, ServiceJson::Styled(root), std::move(done));
}

bool UserActionAnalysis::UploadLogAction() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) return false;
    const auto bytes = ReadBounded(folder + QStringLiteral("/Vizuvu-Dur/Corvan.log"), kMaxUploadBytes);
    // An empty log is turned away here, because ReadBounded lets it through. True means that the
    // report was handed to Send; whether it arrived shows only later, in Send's handler.
    if (!bytes || bytes->isEmpty()) return false;
    ErrorAction(QString::fromUtf8(*bytes));
    return true;
}

bool UserActionAnalysis::DumpFileAction(const QString& path) {
    // The form carries just the file, so the identity travels in the query. App id 7, version
    // "2.1" and system "Mac OS" give "aid=7&v=2.1&os=Mac%20OS&b=64", the blank encoded by
    // EncodedQuery.
    const QUrl url = ServiceNetwork::Address(
        m_strDomainName, QStringLiteral("/errorfile.ashx?") + ServiceNetwork::EncodedQuery({{QStringLiteral("aid"), QString::number(m_uAppId)},
                                                                                           {QStringLiteral("v"), m_strVersion},
                                                                                           {QStringLiteral("os"), m_strOS},
                                                                                           {QStringLiteral("b"), QStringLiteral("64")}}));
    // The file goes out under this fixed name, not under its own.
    const auto request = requestWithURl(url, QStringLiteral("12312asdasd.tmp"), path,
                                        "-RYEOL-FB3B405B7EAE495aB0C0295C54D4E096-");
    if (!request) return false;
    // True tells that the file was read and the request handed over, not that it arrived. The
    // request still counts as pending until its answer, although no handler is given.
    ServiceNetwork::Send(request->first, "POST", request->second, {});  // the reply is not looked at
    return true;
}

std::optional<std::pair<QNetworkRequest, QByteArray>> UserActionAnalysis::requestWithURl(const QUrl& url,
                                                                                          const QString& fileName,
                                                                                          const QString& localFilePath,
                                                                                          const QByteArray& boundary) {
    // Reading comes first, so an unreadable file yields no half-built request; an empty file gives
    // a form with an empty part. The multipart format requires that the boundary does not occur in
    // the file's bytes.
    const auto bytes = ReadBounded(localFilePath, kMaxUploadBytes);
    if (!bytes) return std::nullopt;
    MultipartBody body(boundary, true);
    body.AddPart({"Content-Disposition: form-data; name=\"File\"; filename=\"" + fileName.toUtf8() + "\"",
                  "Content-Type:text/plain ", "Content-Transfer-Encoding: binary"},
                 *bytes);
    QNetworkRequest request = ServiceNetwork::Request(url, ServiceNetwork::kFormTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.ContentType());
    return std::make_pair(request, body.Finish());
}
