/*
 * Turns an address into a decoded picture by way of a cache, one network request and a decode on
 * another thread. Fetch answers from the cache or queues the caller in m_waiting, OnFinished
 * passes the reply's bytes to the decode, and Deliver stores the picture and calls those waiting.
 * Each request carries the m_generation it began in; Reset raises that number, so results of an
 * earlier generation are dropped.
 */
#include "RemoteImageLoader.h"

#include "NSUserDefaults.h"
#include "PictureJobs.h"
#include "HelperPictures.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

RemoteImageLoader::RemoteImageLoader(QObject* parent) : QObject(parent), m_cache(kDefaultCacheMiB * 1024 * 1024) {}

RemoteImageLoader::~RemoteImageLoader() { Reset(); }

RemoteImageLoader& RemoteImageLoader::shared() {
    static RemoteImageLoader* loader = new RemoteImageLoader;  // lives until the process ends
    return *loader;
}

bool RemoteImageLoader::Enabled() {
    const auto value = NSUserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kEnabledKey));
    return !value || NSUserDefaults::BoolValue(*value);
}

void RemoteImageLoader::SetEnabled(bool enabled) {
    NSUserDefaults::standardUserDefaults().setBool(QString::fromLatin1(kEnabledKey), enabled);
}

bool RemoteImageLoader::IsFetchable(const QString& address) {
    // Strict parsing refuses a malformed address, where Qt's tolerant mode would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QImage RemoteImageLoader::Cached(const QString& address) const {
    // A lookup also marks the entry as recently used. The returned QImage shares its pixels and
    // stays valid after the cache evicts the entry.
    const QImage* image = m_cache.object(address);
    return image ? *image : QImage();
}

bool RemoteImageLoader::Fetch(const QString& address, QObject* context, ImageFn done) {
    // The cache comes before the setting, so a picture already held is given even when fetching is
    // switched off. `done` then runs before Fetch returns.
    if (const QImage* image = m_cache.object(address)) {
        if (done) done(*image);
        return true;
    }
    if (!Enabled() || !IsFetchable(address) || m_failed.contains(address)) return false;
    auto waiting = m_waiting.find(address);
    const bool underWay = waiting != m_waiting.end();
    if (!underWay) waiting = m_waiting.insert(address, {});
    // A QPointer is null both for no context and for a destroyed one; the flag keeps the two apart
    // for Deliver.
    waiting->push_back({context, context != nullptr, std::move(done)});
    if (underWay) return true;

    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(m_timeoutMs);
    // Follows a redirect from http to https, but not one from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = m_network.get(request);
    ++m_requests;
    m_replies.insert(address, reply);
    const quint64 generation = m_generation;
    // A reply past the size limit is cut off as soon as its length is known or its bytes pass
    // the limit, not after it was all read.
    const auto cutOff = [this, reply] {
        // Without a length header this is 0, and the count of bytes received decides alone.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > m_maxBytes || reply->bytesAvailable() > m_maxBytes) reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, cutOff);
    connect(reply, &QNetworkReply::readyRead, reply, cutOff);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, address, generation] { OnFinished(reply, address, generation); });
    return true;
}

void RemoteImageLoader::OnFinished(QNetworkReply* reply, const QString& address, quint64 generation) {
    reply->deleteLater();
    // Must precede the removal below: after a Reset the same address may already have a newer
    // reply in m_replies.
    if (generation != m_generation) return;  // Reset came first: a late reply
    m_replies.remove(address);
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() <= m_maxBytes) bytes = reply->read(m_maxBytes);
    // A network error, an oversized reply and an empty one all end here, and Deliver marks the
    // address as failed.
    if (bytes.isEmpty()) return Deliver(address, {});
    // Decoded off this thread; a Reset before the picture is done drops it.
    PictureJobs::Run(
        this, [bytes] { return Decode(bytes); },
        [this, address, generation](const QImage& image) {
            if (generation == m_generation) Deliver(address, image);
        });
}

void RemoteImageLoader::Deliver(const QString& address, const QImage& image) {
    // Taken out before the callbacks run, so one that calls Fetch again does not alter the list
    // being walked. On failure the callbacks are discarded without a call.
    std::vector<Waiter> waiters = m_waiting.take(address);
    if (image.isNull()) {
        m_failed.insert(address);
        return;
    }
    // Cost by bytes; a picture kMaxSide square is far below the bound, so every one is kept.
    m_cache.insert(address, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    for (Waiter& w : waiters) {
        if (w.hadContext && !w.context) continue;
        if (w.done) w.done(image);
    }
    emit ImageArrived(address);
}

QImage RemoteImageLoader::Decode(const QByteArray& bytes) {
    // Decoded by a media helper, straight at the smaller size where the format allows it.
    return HelperPictures::Read(bytes, {QSizeF(kMaxSide, kMaxSide), false}, "a picture fetched from the address a record names");
}

void RemoteImageLoader::Reset() {
    // Raised before the aborts, because abort makes a reply finish: OnFinished must see it as
    // late, or it would put the address back into the m_failed just cleared.
    ++m_generation;
    m_failed.clear();
    m_waiting.clear();
    const auto replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply>& reply : replies)
        if (reply) reply->abort();
}
