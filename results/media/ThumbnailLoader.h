// ThumbnailLoader: makes the thumbnails of photo items off the main thread. The grid tells it,
// on every paint, which records are on screen (SetWanted); it starts a decode for each of them
// that is neither cached nor under way, withdraws queued decodes of records that left the
// screen (a withdrawn job is left out, not decoded), and keeps finished thumbnails in a bounded cache. Each request carries a generation:
// a result whose request was withdrawn or superseded (the grid scrolled on, a new scan) is
// dropped. Decodes run on a few worker threads of its own, which take the waiting requests in
// order, a few at a time, each few to one helper at once (a helper woken for each thumbnail costs
// more than its decode); the loader lives on the main thread and waits for its running decodes
// when destroyed.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    quint64 DecodesStarted() const { return m_started.load(); }
    int Pending() const { return int(m_pending.size()); }
    int MaxThreads() const { return int(m_workers.size()); }
    // Waits until no job waits and no worker decodes; false when `msecs` passed first.
    bool WaitForDone(int msecs);

signals:
    // A thumbnail (or its failure) arrived for the stored file of this key.
    void Ready(const QString& key);

private:
    struct Request {
        std::shared_ptr<std::atomic<bool>> withdrawn;  // read by the task before it decodes
        quint64 generation = 0;
    };

    // A thumbnail asked for, waiting for a worker.
    struct Job {
        FileDataPtr file;
        QString key;
        quint64 generation = 0;
        double scale = 1.0;
        std::shared_ptr<std::atomic<bool>> withdrawn;
    };

    // Adds a job for the file (m_jobsMutex held).
    void Queue(const FileDataPtr& file);
    // A worker: decodes what waits until the loader ends.
    void Work();
    // The next few jobs of one scale for a worker (`finished`: it finished its last ones), waited
    // for, withdrawn ones left out; none when the loader ends.
    std::vector<Job> TakeJobs(bool finished);
    // Hands a job's thumbnail (null: it failed) to the main thread.
    void Post(const Job& job, const QImage& image);
    void Deliver(const QString& key, quint64 generation, const QImage& image);

    std::mutex m_jobsMutex;  // guards m_jobs, m_busy and m_ending
    std::condition_variable m_jobsChanged;   // jobs came, or the loader ends
    std::condition_variable m_workersIdle;   // no job waits and no worker decodes
    std::deque<Job> m_jobs;
    int m_busy = 0;  // workers decoding
    bool m_ending = false;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_failed;
    QHash<QString, Request> m_pending;
    quint64 m_generation = 0;
    double m_scale = 1.0;
    std::atomic<quint64> m_started{0};
    std::vector<std::jthread> m_workers;  // last: they end first
};
