// The remote picture loader against a small HTTP server on 127.0.0.1: one request per address,
// the cache, schemes refused, oversized replies cut off, late replies dropped, the switch; a
// picture that names another file (an SVG) or declares a size past the budget is none.
#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "HelperPictures.h"
#include "NSUserDefaults.h"
#include "NamingFiles.h"
#include "OpenWatch.h"
#include "QtTestMain.h"
#include "RemoteImageLoader.h"
#include "TestWaits.h"

namespace {

// A picture is waited for as long as the program lets its request and its helper's decode take,
// and a margin.
constexpr int kArrival =
    TestWaits::Ms(std::chrono::milliseconds(RemoteImageLoader::kDefaultTimeoutMs) + HelperPictures::kStepLimits.wall);

QByteArray PngBytes(int side, int height = 0) {
    QImage image(side, height > 0 ? height : side, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers GET /picture.png with a picture, /wide.png with a 3000 x 1500 one, /square/... with
// 300 x 300 ones, /big with a body past any sane limit, /text with
// bytes that are no picture, /late only when Release() is called; counts requests by path.
class PictureServer : public QObject {
public:
    PictureServer() {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnRequest(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    int Requests(const QByteArray& path) const { return m_counts.value(path); }
    // What GET `path` answers with (before the built-in paths).
    void Serve(const QByteArray& path, const QByteArray& body) { m_bodies.insert(path, body); }
    void Release() {
        for (QTcpSocket* socket : std::exchange(m_held, {}))
            if (socket) Reply(socket, PngBytes(8));
    }

private:
    void OnRequest(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        const QByteArray path = head.split(' ').value(1);
        ++m_counts[path];
        if (m_bodies.contains(path)) return Reply(socket, m_bodies.value(path));
        if (path == "/picture.png") return Reply(socket, PngBytes(16));
        if (path == "/wide.png") return Reply(socket, PngBytes(3000, 1500));
        if (path.startsWith("/square/")) return Reply(socket, PngBytes(300));
        if (path == "/text") return Reply(socket, "not a picture");
        if (path == "/late") return m_held.push_back(socket);
        if (path == "/big") {
            // Claims and starts sending 64 MiB.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 67108864\r\n\r\n");
            socket->write(QByteArray(256 * 1024, 'x'));
            return;
        }
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }
    static void Reply(QTcpSocket* socket, const QByteArray& body) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, int> m_counts;
    QHash<QByteArray, QByteArray> m_bodies;
    std::vector<QPointer<QTcpSocket>> m_held;
};

}  // namespace

class RemoteImageLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        NSUserDefaults::SetStorageFile(m_dir.filePath(QStringLiteral("settings.ini")));
    }
    void init() { RemoteImageLoader::SetEnabled(true); }

    void oneRequestPerAddressThenTheCache() {
        PictureServer server;
        RemoteImageLoader loader;
        const QString address = server.Address("/picture.png");
        int calls = 0;
        QSize size;
        for (int i = 0; i < 3; ++i)  // three rows ask before the picture arrived
            QVERIFY(loader.Fetch(address, this, [&](const QImage& image) { ++calls, size = image.size(); }));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 3, kArrival);
        QCOMPARE(size, QSize(16, 16));
        QCOMPARE(server.Requests("/picture.png"), 1);
        QCOMPARE(loader.Cached(address).size(), QSize(16, 16));
        QVERIFY(loader.Fetch(address, this, [&](const QImage&) { ++calls; }));
        QCOMPARE(calls, 4);  // from the cache, at once
        QCOMPARE(loader.RequestCount(), 1);
    }

    // The cache is bounded by the pictures' bytes, not their number: pictures past the bound push
    // out the least recently used, whatever order they arrive in (they are decoded off the main
    // thread, by several helpers); a picture larger than any view draws it is kept at kMaxSide.
    void cacheBoundedByBytes() {
        PictureServer server;
        RemoteImageLoader loader;
        loader.SetCacheMiB(1);
        std::vector<QString> arrived;  // in the order they came
        for (int i = 0; i < 6; ++i) {  // 300 x 300 at 4 bytes a pixel: 360,000 bytes each
            const QString address = server.Address(qPrintable(QStringLiteral("/square/%1").arg(i)));
            QVERIFY(loader.Fetch(address, this, [&arrived, address](const QImage&) { arrived.push_back(address); }));
        }
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), size_t(6), kArrival);
        QVERIFY(loader.CachedBytes() <= 1024 * 1024);
        const auto cached = std::count_if(arrived.begin(), arrived.end(), [&](const QString& a) { return !loader.Cached(a).isNull(); });
        QCOMPARE(cached, 2);  // two fit the bound
        QVERIFY(loader.Cached(arrived.front()).isNull());  // the first to come went first
        QVERIFY(!loader.Cached(arrived.back()).isNull());

        const QString wide = server.Address("/wide.png");
        QVERIFY(loader.Fetch(wide, this, nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(!loader.Cached(wide).isNull(), kArrival);
        QCOMPARE(loader.Cached(wide).size(), QSize(RemoteImageLoader::kMaxSide, RemoteImageLoader::kMaxSide / 2));
        QVERIFY(loader.CachedBytes() <= 1024 * 1024);
        QVERIFY(loader.Fetch(wide, this, nullptr));
        QCOMPARE(server.Requests("/wide.png"), 1);
    }

    void onlyHttpAndHttpsAreFetched() {
        RemoteImageLoader loader;
        const char* refused[] = {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "data:image/png;base64,AAAA",
                                 "javascript:alert(1)", "", "wx_url_logo", "http:///nohost.png", "qrc:/images/a.png"};
        for (const char* address : refused) {
            QVERIFY2(!RemoteImageLoader::IsFetchable(QString::fromLatin1(address)), address);
            QVERIFY(!loader.Fetch(QString::fromLatin1(address), this, [](const QImage&) { QFAIL("called"); }));
        }
        QCOMPARE(loader.RequestCount(), 0);
        QVERIFY(RemoteImageLoader::IsFetchable(QStringLiteral("https://example.invalid/a.jpg")));
    }

    void failuresAreNotAskedAgainUntilReset() {
        PictureServer server;
        RemoteImageLoader loader;
        loader.SetMaxBytes(64 * 1024);
        QSignalSpy arrived(&loader, &RemoteImageLoader::ImageArrived);
        for (const char* path : {"/big", "/text", "/missing"}) {
            const QString address = server.Address(path);
            QVERIFY(loader.Fetch(address, this, [](const QImage&) { QFAIL("no picture should arrive"); }));
            QTRY_VERIFY_WITH_TIMEOUT(!loader.Fetch(address, this, [](const QImage&) {}), kArrival);  // failed: not asked again
            QVERIFY2(loader.Cached(address).isNull(), path);
        }
        QCOMPARE(server.Requests("/big"), 1);
        QCOMPARE(arrived.count(), 0);
        loader.Reset();
        QVERIFY(loader.Fetch(server.Address("/text"), this, nullptr));  // tried again after a reset
    }

    void lateRepliesAreDropped() {
        PictureServer server;
        RemoteImageLoader loader;
        int calls = 0;
        QVERIFY(loader.Fetch(server.Address("/late"), this, [&](const QImage&) { ++calls; }));
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests("/late"), 1, TestWaits::Ms());
        loader.Reset();  // new results: whatever is under way is stale
        server.Release();
        QTest::qWait(200);
        QCOMPARE(calls, 0);

        // A row that went away before its picture came is not called either.
        auto row = std::make_unique<QObject>();
        QVERIFY(loader.Fetch(server.Address("/late"), row.get(), [&](const QImage&) { ++calls; }));
        QTRY_COMPARE_WITH_TIMEOUT(server.Requests("/late"), 2, TestWaits::Ms());
        row.reset();
        server.Release();
        QTRY_VERIFY_WITH_TIMEOUT(!loader.Cached(server.Address("/late")).isNull(), kArrival);
        QCOMPARE(calls, 0);
    }

    // An SVG picture naming a file of this computer opens nothing; a JPEG declaring 65500 x 32000
    // is not decoded: neither is a picture.
    void picturesNamingFilesOrPastTheBudgetAreNone() {
        QTemporaryDir outside;
        const QString secret = outside.filePath(QStringLiteral("secret.png"));
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PngBytes(16));
        file.close();
        QByteArray huge;
        QBuffer buffer(&huge);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(QImage(16, 16, QImage::Format_RGB32));
        const qsizetype frame = huge.indexOf("\xFF\xC0");  // FF C0, length (2), precision (1), height, width
        qToBigEndian<quint16>(32000, huge.data() + frame + 5);
        qToBigEndian<quint16>(65500, huge.data() + frame + 7);
        PictureServer server;
        server.Serve("/svg", QByteArray::fromStdString(SvgNaming(QFile::encodeName(secret).toStdString())));
        server.Serve("/huge", huge);
        OpenWatch opened(QFile::encodeName(outside.path()).toStdString());
        QVERIFY(opened.Watching());
        RemoteImageLoader loader;
        for (const char* path : {"/svg", "/huge"}) {
            const QString address = server.Address(path);
            QVERIFY(loader.Fetch(address, this, [](const QImage&) { QFAIL("no picture should arrive"); }));
            QTRY_VERIFY_WITH_TIMEOUT(!loader.Fetch(address, this, [](const QImage&) {}), kArrival);  // failed
            QVERIFY2(loader.Cached(address).isNull(), path);
        }
        QVERIFY(opened.Opened().empty());
    }

    void switchedOffFetchesNothing() {
        PictureServer server;
        RemoteImageLoader loader;
        RemoteImageLoader::SetEnabled(false);
        QVERIFY(!RemoteImageLoader::Enabled());
        QVERIFY(!loader.Fetch(server.Address("/picture.png"), this, nullptr));
        QCOMPARE(loader.RequestCount(), 0);
    }

private:
    QTemporaryDir m_dir;
};

RECORY_QTEST_MAIN(RemoteImageLoaderTest)
#include "RemoteImageLoader_test.moc"
