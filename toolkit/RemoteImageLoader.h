// RemoteImageLoader: fetches the small pictures that backup records only name by address (WeChat
// avatars and head images, link and contact-card pictures) without ever blocking: http and https
// only, one request per address at a time however many rows ask, replies cut off past a size
// limit, pictures decoded off the main thread (PictureJobs) by a media helper (HelperPictures), by
// the formats and within the budget of PictureReader, no larger than kMaxSide on their longer side (every view draws them far
// smaller), and kept in a cache bounded by their bytes. A failed address is not asked again until the
// next Reset, so a row that repaints never fetches per paint. Reset (new results) drops every
// late reply. The user can switch remote pictures off ("LoadRemoteImages" user default, on when
// absent). Main thread only.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class QNetworkReply;

class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    using ImageFn = std::function<void(const QImage& image)>;
    static constexpr const char* kEnabledKey = "LoadRemoteImages";
    static constexpr qint64 kDefaultMaxBytes = 4 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr qsizetype kDefaultCacheMiB = 64;
    static constexpr int kMaxSide = 512;

    explicit RemoteImageLoader(QObject* parent = nullptr);
    ~RemoteImageLoader() override;

    // The loader the result views share.
    static RemoteImageLoader& shared();

    // Whether remote pictures may be fetched (the user's setting).
    static bool Enabled();
    static void SetEnabled(bool enabled);
    // Only http and https addresses with a host are fetched.
    static bool IsFetchable(const QString& address);

    // The cached picture of the address; a null image when none is cached.
    QImage Cached(const QString& address) const;
    // Calls `done` on the main thread with the picture once it arrived (at once when cached),
    // unless `context` went away, Reset came first, or nothing usable came (no call then).
    // Returns false when the address will not be fetched (not http/https, switched off, failed
    // before in this generation).
    bool Fetch(const QString& address, QObject* context, ImageFn done);
    // Forgets failures and drops every reply still under way; cached pictures stay.
    void Reset();

    void SetMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The cache's bound in MiB of decoded pictures; the least recently used go first.
    void SetCacheMiB(qsizetype mib) { m_cache.setMaxCost(mib * 1024 * 1024); }
    qsizetype CachedBytes() const { return m_cache.totalCost(); }
    // Requests sent since construction (tests).
    int RequestCount() const { return m_requests; }

signals:
    // An address's picture arrived (after the waiting callbacks ran).
    void ImageArrived(const QString& address);

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hadContext = false;
        ImageFn done;
    };
    void OnFinished(QNetworkReply* reply, const QString& address, quint64 generation);
    // Hands the address's picture (null: none came) to its waiting callbacks and the cache.
    void Deliver(const QString& address, const QImage& image);
    // The reply's bytes as a picture at most kMaxSide on its longer side, decoded by a media
    // helper; null when they are none. Any thread.
    static QImage Decode(const QByteArray& bytes);

    QNetworkAccessManager m_network;
    QCache<QString, QImage> m_cache;  // cost: the picture's bytes
    QHash<QString, std::vector<Waiter>> m_waiting;  // address -> callbacks of its fetch under way
    QHash<QString, QPointer<QNetworkReply>> m_replies;
    QSet<QString> m_failed;
    quint64 m_generation = 0;
    qint64 m_maxBytes = kDefaultMaxBytes;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_requests = 0;
};
