// LocalHttpServer: a small HTTP/1.1 server on 127.0.0.1 for the services' tests. It records each
// request whole (method, target, headers, body) and answers from a script: a body with a status,
// silence (the client's time-out), or a closed connection. Main thread only.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <deque>
#include <functional>

#include "TestWaits.h"

// Accepts connections on a free local port and turns the bytes of each socket into recorded
// requests, then replies as the test has arranged. Read gathers input until head and body are
// complete, stores the request, and picks an answer: one set for the path first, then the front of
// the script, then the fallback. All of it runs from socket signals, so a test must keep the event
// loop turning, as WaitForRequests does.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QByteArray Path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // "/a?x=1" gives "x=1"; "/a" and "/a?" both give an empty query.
    QByteArray Query() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
};

struct ScriptedAnswer {
    enum class Kind { Reply, Silence, Close };
    // Not explicit, so a bare Kind or a braced list converts to an answer; text, code and type
    // matter only for Reply.
    ScriptedAnswer(Kind how = Kind::Reply, QByteArray text = {}, int code = 200, QByteArray type = "text/plain")
        : kind(how), body(std::move(text)), status(code), contentType(std::move(type)) {}
    Kind kind;
    QByteArray body;
    int status;
    QByteArray contentType;
    bool knownLength = true;  // false: no Content-Length, the connection's end ends the body
};

class LocalHttpServer : public QObject {
public:
    LocalHttpServer() {
        // No port is passed, so the system picks a free one and Address() reports it.
        if (!m_server.listen(QHostAddress::LocalHost)) qFatal("no local port for the test server");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Moves the socket from m_server to this object, which then owns it until its own
                // end.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }
    // "http://127.0.0.1:<port>"
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // Answers in order; once they are used up, every request gets `fallback`.
    void Script(std::deque<ScriptedAnswer> answers) { m_answers = std::move(answers); }
    void SetFallback(ScriptedAnswer answer) { m_fallback = std::move(answer); }
    // Every request for this path (query aside) gets this answer, before the script.
    void AnswerPath(const QByteArray& path, ScriptedAnswer answer) { m_byPath[path] = std::move(answer); }
    static ScriptedAnswer Body(QByteArray body, int status = 200) { return {ScriptedAnswer::Kind::Reply, std::move(body), status}; }

    // A reference to an element can go stale when a later request makes the vector grow.
    const std::vector<RecordedRequest>& Requests() const { return m_requests; }
    bool WaitForRequests(size_t n, int ms = TestWaits::Ms()) {
        return QTest::qWaitFor([&] { return m_requests.size() >= n; }, ms);
    }

private:
    void Read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // The head may arrive in several pieces; what came so far stays in the buffer for the next
        // readyRead.
        if (headEnd < 0) return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Splits at the first colon only, so a port in a Host value survives; a repeated name
            // keeps its last value.
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With headEnd 100 and length 20, nothing is recorded before 124 bytes are there.
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the answer is chosen, so silent and closed requests can be checked too.
        m_requests.push_back(request);
        ScriptedAnswer answer = m_fallback;
        if (m_byPath.contains(request.Path())) {
            answer = m_byPath.value(request.Path());
        } else if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        // The socket stays open without a byte written.
        if (answer.kind == ScriptedAnswer::Kind::Silence) return;
        if (answer.kind == ScriptedAnswer::Kind::Close) {
            socket->abort();
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: " + answer.contentType + "\r\n";
        if (answer.knownLength) reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n" + answer.body;
        socket->write(reply);
        // Closes only after the pending reply is written, unlike abort() above.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    std::deque<ScriptedAnswer> m_answers;
    QMap<QByteArray, ScriptedAnswer> m_byPath;
    ScriptedAnswer m_fallback = Body("1");
    std::vector<RecordedRequest> m_requests;
};
