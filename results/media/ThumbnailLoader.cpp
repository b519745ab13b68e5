#include "ThumbnailLoader.h"

#include "EngineLog.h"
#include "MediaHelperPool.h"
#include "MyExtensions.h"
#include "PictureDecoder.h"

namespace {
constexpr int kCacheKiB = 64 * 1024;  // thumbnails kept, by their size in KiB (about 1,200 at 1x)
}

ThumbnailLoader::ThumbnailLoader(QObject* parent, int threads) : QObject(parent) {
    m_pool.setMaxThreadCount(std::max(1, threads));
    m_cache.setMaxCost(kCacheKiB);
    // Helpers for the decoders, started now: the first screen's thumbnails do not wait for them.
    MediaHelperPool::Process().Warm(size_t(std::max(1, threads)));
}

ThumbnailLoader::~ThumbnailLoader() {
    for (const Request& r : std::as_const(m_pending)) r.withdrawn->store(true);
    m_pool.waitForDone();
}

ThumbnailLoader::State ThumbnailLoader::Lookup(const NSFileData& file, QImage* image) const {
    const QString key = file.StoreKey();
    if (const QImage* cached = m_cache.object(key)) {
        if (image) *image = *cached;
        return State::Ready;
    }
    return m_failed.contains(key) ? State::Failed : State::Loading;
}

void ThumbnailLoader::SetWanted(const FileDataList& shown) {
    QSet<QString> wanted;
    wanted.reserve(qsizetype(shown.size()));
    for (const FileDataPtr& f : shown) wanted.insert(f->StoreKey());
    // Withdraw what left the screen and has not started yet; a started decode finishes and
    // its result is dropped.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        it->withdrawn->store(true);
        it = m_pending.erase(it);
    }
    for (const FileDataPtr& f : shown) {
        const QString key = f->StoreKey();
        if (m_pending.contains(key) || m_failed.contains(key) || m_cache.contains(key)) continue;
        Start(f);
    }
}

void ThumbnailLoader::Clear() {
    for (const Request& r : std::as_const(m_pending)) r.withdrawn->store(true);
    m_pending.clear();
    m_cache.clear();
    m_failed.clear();
    ++m_generation;
}

void ThumbnailLoader::Start(const FileDataPtr& file) {
    const quint64 generation = ++m_generation;
    const QString key = file->StoreKey();
    const double scale = m_scale;
    auto started = m_started;
    auto withdrawn = std::make_shared<std::atomic<bool>>(false);
    m_pending.insert(key, {withdrawn, generation});
    m_pool.start([this, file, key, generation, scale, started, withdrawn] {
        if (withdrawn->load()) return;
        started->fetch_add(1);
        QImage image;
        const std::optional<BackupFilePath> stored = file->StoredFile();
        if (!stored) {
            EngineLog("找不到图片资源:Name:" + MyExtensions::thumb17(file->Name()).toStdString() + " , Path:" + file->BackUpPath +
                      file->SHA1);
        } else {
            image = PictureDecoder::Thumbnail(*stored, scale);
            if (!image.isNull()) image.setDevicePixelRatio(scale);
        }
        QMetaObject::invokeMethod(this, [this, key, generation, image] { Deliver(key, generation, image); },
                                  Qt::QueuedConnection);
    });
}

void ThumbnailLoader::Deliver(const QString& key, quint64 generation, const QImage& image) {
    const auto it = m_pending.find(key);
    if (it == m_pending.end() || it->generation != generation) return;  // withdrawn or superseded
    m_pending.erase(it);
    if (image.isNull())
        m_failed.insert(key);
    else
        m_cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    emit Ready(key);
}
