// ThumbnailLoader: makes the thumbnails of photo items off the main thread. The grid tells it,
// on every paint, which records are on screen (SetWanted); it starts a decode for each of them
// that is neither cached nor under way, withdraws queued decodes of records that left the
// screen (a withdrawn task ends without decoding), and keeps finished thumbnails in a bounded cache. Each request carries a generation:
// a result whose request was withdrawn or superseded (the grid scrolled on, a new scan) is
// dropped. Decodes run on a small pool of its own; the loader lives on the main thread and
// waits for its running decodes when destroyed.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "NSFileData.h"

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Ready };

    explicit ThumbnailLoader(QObject* parent = nullptr, int threads = 4);
    ~ThumbnailLoader() override;

    // What a photo item shows for the record now; `image` receives a ready thumbnail.
    State Lookup(const NSFileData& file, QImage* image = nullptr) const;
    // The records on screen now (main thread).
    void SetWanted(const FileDataList& shown);
    // Drops every thumbnail and every request (a new scan).
    void Clear();
    // Pixels per point of the thumbnails (the screen's device pixel ratio).
    void SetScale(double scale) { m_scale = scale; }

    // Counters for tests and benchmarks.
    quint64 DecodesStarted() const { return m_started->load(); }
    int Pending() const { return int(m_pending.size()); }
    int Running() const { return m_pool.activeThreadCount(); }
    int MaxThreads() const { return m_pool.maxThreadCount(); }
    bool WaitForDone(int msecs) { return m_pool.waitForDone(msecs); }

signals:
    // A thumbnail (or its failure) arrived for the stored file of this key.
    void Ready(const QString& key);

private:
    struct Request {
        std::shared_ptr<std::atomic<bool>> withdrawn;  // read by the task before it decodes
        quint64 generation = 0;
    };

    void Start(const FileDataPtr& file);
    void Deliver(const QString& key, quint64 generation, const QImage& image);

    QThreadPool m_pool;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_failed;
    QHash<QString, Request> m_pending;
    quint64 m_generation = 0;
    double m_scale = 1.0;
    std::shared_ptr<std::atomic<quint64>> m_started = std::make_shared<std::atomic<quint64>>(0);
};
