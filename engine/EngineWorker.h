// EngineWorker: the one engine thread on which analysis and scans run, one job at a time, in
// the order they were posted. Owned by the analysis and scan hand-over; its destructor drops
// the jobs not yet started, waits for the running one and joins the thread (the owner asks the
// running job to stop first). Post and Stopping may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class EngineWorker {
public:
    using Job = std::function<void()>;

    EngineWorker();
    ~EngineWorker();
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    void Post(Job job);
    // True once the owner is going away; a job may end early when it sees it.
    bool Stopping() const { return m_stopping.load(); }

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;  // last member: starts after the others exist
};
