// ServiceNetwork: the one way the web services reach their servers. Requests go out only over
// https (certificate checks left on) or plain http to this machine's loopback address (local test
// servers); each has a transfer time-out and answers on the main thread through a handler, so no
// caller ever waits. Replies in flight are counted, so that quitting can give them a short bound.
// Addresses are never written to the log. Main thread only.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <functional>
#include <optional>

class ServiceNetwork {
public:
    struct Reply {
        bool received = false;  // a reply came (whatever its HTTP status); false: no connection, time-out, refused address
        QByteArray body;
    };
    using Handler = std::function<void(const Reply&)>;

    static constexpr int kReportTimeoutMs = 10000;
    static constexpr int kFormTimeoutMs = 15000;
    static constexpr int kDownloadStallTimeoutMs = 30000;

    // base + path (path starts with "/", may carry an encoded query); invalid when base is empty.
    static QUrl Address(const QString& base, const QString& pathAndQuery);
    // "k=v&k=v" in the given order, every value percent-encoded (only letters, digits and "-._~" stay).
    static QString EncodedQuery(const QList<QPair<QString, QString>>& items);
    // https, or http to the loopback address.
    static bool IsAllowed(const QUrl& url);
    static QNetworkRequest Request(const QUrl& url, int timeoutMs);

    // Sends the request; the handler runs once on the main thread. A refused address answers
    // "not received" without contacting anything.
    static void Send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, Handler handler);
    static void Get(const QUrl& url, int timeoutMs, Handler handler) {
        Send(Request(url, timeoutMs), "GET", {}, std::move(handler));
    }

    static QNetworkAccessManager& Manager();
    // Replies not yet answered.
    static int PendingCount();
    // Runs the event loop until no reply is pending or the bound has passed.
    static void WaitForPending(int boundMs);
    // Tests: every time-out becomes this one (nullopt: each request's own).
    static void SetTimeoutOverride(std::optional<int> timeoutMs);
};
