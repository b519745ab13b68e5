#include "ThumbnailLoader.h"

#include "EngineLog.h"
#include "MediaHelperPool.h"
#include "MyExtensions.h"
#include "PictureDecoder.h"

namespace {
constexpr int kCacheKiB = 64 * 1024;  // thumbnails kept, by their size in KiB (about 1,200 at 1x)
constexpr size_t kBatch = 8;          // the most thumbnails a worker asks of its helper at once
}

ThumbnailLoader::ThumbnailLoader(QObject* parent, int threads) : QObject(parent) {
    m_cache.setMaxCost(kCacheKiB);
    threads = std::max(1, threads);
    // Helpers for the decoders, started now: the first screen's thumbnails do not wait for them.
    MediaHelperPool::Process().Warm(size_t(threads));
    const std::lock_guard lock(m_jobsMutex);  // the workers read how many they are
    for (int i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
    Clear();
    {
        const std::lock_guard lock(m_jobsMutex);
        m_ending = true;
    }
    m_jobsChanged.notify_all();
    m_workers.clear();  // each joins as it goes
}

bool ThumbnailLoader::WaitForDone(int msecs) {
    std::unique_lock lock(m_jobsMutex);
    return m_workersIdle.wait_for(lock, std::chrono::milliseconds(msecs), [this] { return m_jobs.empty() && m_busy == 0; });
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
    // All of them wait before a worker is woken, so that each takes its batch at once: a worker
    // for every kBatch jobs, not one for each (each worker wakes its own helper).
    size_t queued = 0;
    {
        const std::lock_guard lock(m_jobsMutex);
        for (const FileDataPtr& f : shown) {
            const QString key = f->StoreKey();
            if (m_pending.contains(key) || m_failed.contains(key) || m_cache.contains(key)) continue;
            Queue(f);
            ++queued;
        }
    }
    const size_t woken = std::min((queued + kBatch - 1) / kBatch, m_workers.size());
    for (size_t i = 0; i < woken; ++i) m_jobsChanged.notify_one();
}

void ThumbnailLoader::Clear() {
    for (const Request& r : std::as_const(m_pending)) r.withdrawn->store(true);
    m_pending.clear();
    {
        const std::lock_guard lock(m_jobsMutex);
        m_jobs.clear();
    }
    m_cache.clear();
    m_failed.clear();
    ++m_generation;
}

void ThumbnailLoader::Queue(const FileDataPtr& file) {
    const quint64 generation = ++m_generation;
    const QString key = file->StoreKey();
    auto withdrawn = std::make_shared<std::atomic<bool>>(false);
    m_pending.insert(key, {withdrawn, generation});
    m_jobs.push_back({file, key, generation, m_scale, std::move(withdrawn)});
}

std::vector<ThumbnailLoader::Job> ThumbnailLoader::TakeJobs(bool finished) {
    std::unique_lock lock(m_jobsMutex);
    if (finished) --m_busy;
    for (;;) {
        while (!m_jobs.empty() && m_jobs.front().withdrawn->load()) m_jobs.pop_front();
        if (m_ending) return {};
        if (!m_jobs.empty()) break;
        if (m_busy == 0) m_workersIdle.notify_all();  // for WaitForDone
        m_jobsChanged.wait(lock);
    }
    // A batch of what waits, in order, of one scale.
    const double scale = m_jobs.front().scale;
    std::vector<Job> jobs;
    while (jobs.size() < kBatch && !m_jobs.empty() && m_jobs.front().scale == scale) {
        if (!m_jobs.front().withdrawn->load()) jobs.push_back(std::move(m_jobs.front()));
        m_jobs.pop_front();
    }
    ++m_busy;
    return jobs;
}

void ThumbnailLoader::Work() {
    for (std::vector<Job> jobs = TakeJobs(false); !jobs.empty(); jobs = TakeJobs(true)) {
        m_started.fetch_add(jobs.size());
        std::vector<BackupFilePath> files;
        std::vector<const Job*> decoded;  // the job of each file
        for (const Job& job : jobs) {
            if (std::optional<BackupFilePath> stored = job.file->StoredFile()) {
                files.push_back(std::move(*stored));
                decoded.push_back(&job);
                continue;
            }
            EngineLog("找不到图片资源:Name:" + MyExtensions::thumb17(job.file->Name()).toStdString() + " , Path:" +
                      job.file->BackUpPath + job.file->SHA1);
            Post(job, {});
        }
        const double scale = jobs.front().scale;
        PictureDecoder::Thumbnails(files, scale, [&](size_t at, QImage image) {
            if (!image.isNull()) image.setDevicePixelRatio(scale);
            Post(*decoded[at], image);
        });
    }
}

void ThumbnailLoader::Post(const Job& job, const QImage& image) {
    QMetaObject::invokeMethod(
        this, [this, key = job.key, generation = job.generation, image] { Deliver(key, generation, image); },
        Qt::QueuedConnection);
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
