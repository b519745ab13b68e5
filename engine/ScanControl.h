// ScanControl: the pause and stop state of a scan. "Active" runs from the accepted request
// until a stop; "running" is the pause switch (false: pause at the next pause point). Both are
// atomics that any thread may write; a worker paused at a pause point sleeps on a condition
// variable and wakes at once on resume or stop. The flags keep their values after a scan.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class ScanControl {
public:
    // active = running = v.
    void Reset(bool v);
    bool IsActive() const { return m_active.load(); }
    bool IsRunning() const { return m_running.load(); }
    void SetRunning(bool v);
    // Clears "active"; a paused worker leaves its pause at once.
    void RequestStop();

    // The pause point: returns at once while running; otherwise waits until the scan is
    // resumed or stopped.
    void WaitWhilePaused();
    // WaitWhilePaused, then whether the scan is still active.
    bool WaitThenIsActive() {
        WaitWhilePaused();
        return IsActive();
    }

    // Blocks until some thread waits at a pause point (lets a caller observe the pause).
    void WaitUntilPaused();
    // The same, for at most `limit`; true when a thread waits at a pause point.
    bool WaitUntilPaused(std::chrono::milliseconds limit);

private:
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_paused = 0;  // threads waiting at a pause point; guarded by m_mutex
};
