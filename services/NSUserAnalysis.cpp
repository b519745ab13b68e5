/*
 * Builds and sends the usage reports and the crash file, and turns each answer into a yes or no
 * for the caller's handler. A report takes one timestamp and one product id, puts both in the
 * query together with their MD5 signature, and goes out through GetHttpURL. The upload signs its
 * address the same way but posts a multipart body. Three static functions read the answers,
 * because the endpoints do not reply alike: two read a JSON "code" by different rules, the third
 * reads plain text. The reply callbacks capture the handler and not the object.
 */
#include "NSUserAnalysis.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include "Configuration.h"
#include "MultipartBody.h"
#include "MyExtensions.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "ServiceJson.h"
#include "ServiceSettings.h"
#include "TextHelpers.h"

namespace {
using Items = QList<QPair<QString, QString>>;

QString Version() { return QCoreApplication::applicationVersion(); }

// The query is appended as it is, so path has to end in "?", as the paths passed in this file do.
QUrl StatisticsUrl(const char* path, const Items& items) {
    return ServiceNetwork::Address(ServiceSettings::Address(ServiceSettings::kStatisticsAddress),
                                   QString::fromLatin1(path) + ServiceNetwork::EncodedQuery(items));
}

// The id comes first, then the time: id "105" with t "1700000000" hashes "1051700000000". Pass the
// same t that goes into the query; a second reading of the clock could differ by a second and the
// signature would no longer match it.
QString Sign(const QString& productId, const QString& t) { return MyExtensions::md5(productId + t); }
}  // namespace

NSUserAnalysis::NSUserAnalysis() { CheckCPU(); }

QString NSUserAnalysis::ProductId() {
    return NSLanguage::shareInstance().International() != 0 ? QStringLiteral("22") : QStringLiteral("105");
}

QString NSUserAnalysis::GetSysVersion() {
    const QString version = QSysInfo::productVersion();
    // QSysInfo answers "unknown" when it cannot tell the version; that and an empty text both give
    // the bare name. A version of "24.04" gives "Linux-24.04".
    if (version.isEmpty() || version == QLatin1String("unknown")) return QStringLiteral("Linux");
    return QStringLiteral("Linux-%1").arg(version);
}

void NSUserAnalysis::CheckCPU() {
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (!info.open(QIODevice::ReadOnly)) return;
    while (!info.atEnd()) {
        const QString line = QString::fromUtf8(info.readLine(4096));
        if (!line.startsWith(QLatin1String("model name"))) continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0) m_strCPUModel = line.mid(colon + 1).trimmed();
        return;
    }
}

void NSUserAnalysis::GetHttpURL(const QUrl& url, ServiceNetwork::Handler handler) {
    ServiceNetwork::Get(url, ServiceNetwork::kReportTimeoutMs, std::move(handler));
}

// Common body of the three reports below, which differ in their path alone. The handler gets false
// both when no reply came and when the reply's code is not 1, so a caller cannot tell the two
// apart.
void NSUserAnalysis::Report(const char* path, Handler handler) {
    const QString t = MyExtensions::TimeStampSeconds();
    const QString id = ProductId();
    // The spaces are removed from a copy of the processor name, so the member keeps its readable
    // form. The signature uses the t and id taken above.
    const Items items{{"t", t},
                      {"product_id", id},
                      {"uid", Configuration::shareInstance().MachineCode()},
                      {"winver", GetSysVersion()},
                      {"cpu", QString(m_strCPUModel).remove(u' ')},
                      {"version", Version()},
                      {"partner_id", Configuration::shareInstance().Partner()},
                      {"downurl", QString()},
                      {"sign", Sign(id, t)}};
    // An empty handler is allowed: the report is still sent and its answer dropped.
    GetHttpURL(StatisticsUrl(path, items), [handler](const ServiceNetwork::Reply& reply) {
        if (handler) handler(reply.received && CodeIsOne(reply.body));
    });
}

void NSUserAnalysis::AppInstalled(Handler handler) { Report("/api/mac/installationQuantity?", std::move(handler)); }
void NSUserAnalysis::AppActive(Handler handler) { Report("/api/mac/activityLog?", std::move(handler)); }
void NSUserAnalysis::AppCrash(Handler handler) { Report("/api/mac/exitLog?", std::move(handler)); }

// Has its own item list with a type, and its answer is judged by TextIsOne on the raw body instead
// of by a JSON code.
void NSUserAnalysis::SoftInstallData(int type, Handler handler) {
    const QString t = MyExtensions::TimeStampSeconds();
    const QString id = ProductId();
    const Items items{{"adid", "0"},
                      {"t", t},
                      {"type", QString::number(type)},
                      {"partner_id", Configuration::shareInstance().Partner()},
                      {"product_id", id},
                      {"os", GetSysVersion()},
                      {"os_bit", "1"},
                      {"uid", Configuration::shareInstance().MachineCode()},
                      {"version", Version()},
                      {"sign", Sign(id, t)}};
    GetHttpURL(StatisticsUrl("/api/tolvane/softInstallData?", items), [handler](const ServiceNetwork::Reply& reply) {
        if (handler) handler(reply.received && TextIsOne(reply.body));
    });
}

// The identifying values travel in the signed query; the body holds two fixed fields and, when it
// can be read within the bound, the file. Without the file the request is still sent.
void NSUserAnalysis::AppCrashFile(const QString& fileName, const QString& filePath, Handler handler) {
    const QString t = MyExtensions::TimeStampSeconds();
    const QString id = ProductId();
    const QUrl url = StatisticsUrl("/api/mac/uploadQiniu?", {{"t", t},
                                                             {"product_id", id},
                                                             {"uid", Configuration::shareInstance().MachineCode()},
                                                             {"sign", Sign(id, t)}});
    MultipartBody body("unique-consistent-string");
    body.AddPart({"Content-Disposition: form-data; name=UPLOADCARE_PUB_KEY"},
                 ServiceSettings::Value(ServiceSettings::kUploadServiceKey).toUtf8());
    body.AddPart({"Content-Disposition: form-data; name=UPLOADCARE_STORE"}, "1");
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxUploadBytes) {
        // Reads one byte past the bound so that a file that grew after the size check is noticed:
        // with a bound of 10485760, getting 10485761 bytes means too large and the part is left
        // out.
        const QByteArray bytes = file.read(kMaxUploadBytes + 1);
        if (bytes.size() <= kMaxUploadBytes)
            body.AddPart({"Content-Disposition: form-data; name=file; filename=" + fileName.toUtf8(),
                          "Content-Type: text/html"},
                         bytes);
    }
    // Finish comes after the last part, and the length header is taken from the finished bytes.
    const QByteArray bytes = body.Finish();
    QNetworkRequest request = ServiceNetwork::Request(url, ServiceNetwork::kFormTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.ContentType());
    request.setRawHeader("Content-Length", QByteArray::number(bytes.size()));
    ServiceNetwork::Send(request, "POST", bytes, [handler](const ServiceNetwork::Reply& reply) {
        // Unlike the GET reports, a missing reply or one that is no JSON object ends here without
        // calling the handler, so callers must not wait for it.
        if (!reply.received) return;
        if (const auto code = CodeAsBoolean(reply.body); code && handler) handler(*code);
    });
}

// Strict reading: only a code that reads as the integer 1 counts. Unparsable text, a missing code
// and {"code":0} all give false.
bool NSUserAnalysis::CodeIsOne(const QByteArray& reply) {
    const auto code = ServiceJson::Member(ServiceJson::Parse(reply), "code");
    if (!code) return false;
    const auto value = ServiceJson::IntegerReading(*code);
    return value && *value == 1;
}

// For a plain text reply: "1" is a yes, "10" and an empty body are not.
bool NSUserAnalysis::TextIsOne(const QByteArray& reply) {
    return !reply.isEmpty() && LeadingIntegerValue(reply.toStdString()) == 1;
}

// Three results: no value when the reply is not a JSON object, false when the object has no code
// or one of another kind, else the code's truth. Any non-zero number is true here, so {"code":200}
// is a yes, while CodeIsOne refuses it.
std::optional<bool> NSUserAnalysis::CodeAsBoolean(const QByteArray& reply) {
    const auto parsed = ServiceJson::Parse(reply);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const auto code = ServiceJson::Member(parsed, "code");
    if (!code) return false;
    if (code->isBool()) return code->asBool();
    if (code->isNumeric()) return code->asDouble() != 0;
    if (code->isString()) return NSUserDefaults::BoolValue(QString::fromStdString(code->asString()));
    return false;
}
