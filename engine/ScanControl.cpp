/*
 * Sets the pause and stop flags under one mutex and then notifies, so a waiter that has just
 * tested its condition cannot miss the change.
 */
#include "ScanControl.h"

void ScanControl::Reset(bool v) {
    {
        std::lock_guard lock(m_mutex);
        m_active = v;
        m_running = v;
    }
    m_changed.notify_all();
}

void ScanControl::SetRunning(bool v) {
    {
        std::lock_guard lock(m_mutex);
        m_running = v;
    }
    m_changed.notify_all();
}

void ScanControl::RequestStop() {
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
    }
    m_changed.notify_all();
}

void ScanControl::WaitWhilePaused() {
    if (m_running) return;
    std::unique_lock lock(m_mutex);
    ++m_paused;
    // Wakes WaitUntilPaused, which shares this condition variable and waits for the count just
    // raised.
    m_changed.notify_all();
    // A stop ends the wait even while m_running stays false.
    m_changed.wait(lock, [this] { return m_running || !m_active; });
    --m_paused;
}

void ScanControl::WaitUntilPaused() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_paused > 0; });
}

bool ScanControl::WaitUntilPaused(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_paused > 0; });
}
