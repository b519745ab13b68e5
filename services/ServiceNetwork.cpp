/*
 * Builds requests, sends them through one shared manager and hands each outcome to its handler.
 * Send counts the request, checks its address, then either posts a refusal to the event loop or
 * waits for the finished signal; both ways end in the same closure, which lowers the count. The
 * count and the time-out override are file-wide variables without a lock, so calls have to stay on
 * one thread.
 */
#include "ServiceNetwork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

namespace {
int g_pending = 0;
std::optional<int> g_timeoutOverride;
}  // namespace

QUrl ServiceNetwork::Address(const QString& base, const QString& pathAndQuery) {
    if (base.isEmpty()) return {};
    return QUrl(base + pathAndQuery, QUrl::StrictMode);
}

QString ServiceNetwork::EncodedQuery(const QList<QPair<QString, QString>>& items) {
    QStringList pairs;
    for (const auto& [key, value] : items)
        pairs.push_back(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return pairs.join(u'&');
}

bool ServiceNetwork::IsAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

QNetworkRequest ServiceNetwork::Request(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    request.setTransferTimeout(g_timeoutOverride.value_or(timeoutMs));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

QNetworkAccessManager& ServiceNetwork::Manager() {
    static QPointer<QNetworkAccessManager> manager;
    // The QPointer turns null when the application deletes the manager, so a later call does not
    // use a dead pointer.
    if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());  // goes with the application
    return *manager;
}

void ServiceNetwork::Send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, Handler handler) {
    ++g_pending;
    auto answer = [handler = std::move(handler)](const Reply& reply) {
        // Lowered before the handler runs, so a handler that reads the count or sends again does
        // not find its own request in it.
        --g_pending;
        if (handler) handler(reply);
    };
    if (!IsAllowed(request.url())) {
        // Posted rather than called, so that the handler does not run inside Send.
        QTimer::singleShot(0, QCoreApplication::instance(), [answer] { answer({}); });
        return;
    }
    QNetworkReply* reply = Manager().sendCustomRequest(request, verb, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer] {
        reply->deleteLater();
        Reply result;
        // An HTTP error status still carries the server's reply; a transport failure carries none.
        result.received = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (result.received) result.body = reply->readAll();
        answer(result);
    });
}

int ServiceNetwork::PendingCount() { return g_pending; }

void ServiceNetwork::WaitForPending(int boundMs) {
    const QDeadlineTimer deadline(boundMs);
    while (g_pending > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        // Ends the round after about 20 ms so that the count and the deadline are looked at again;
        // without it exec would not return.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void ServiceNetwork::SetTimeoutOverride(std::optional<int> timeoutMs) { g_timeoutOverride = timeoutMs; }
