// ProgressThrottle: lets at most one progress message through per interval (by default 50 ms,
// so at most 20 a second), so that a scan that reports per row or per message never floods
// the main thread. Used by one worker at a time; not thread-safe.
#pragma once

#include <chrono>

class ProgressThrottle {
public:
    explicit ProgressThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(50))
        : m_interval(interval) {}

    // True when the message may go now (and starts a new interval).
    bool Allow() {
        const auto now = std::chrono::steady_clock::now();
        if (m_started && now - m_last < m_interval) return false;
        m_started = true;
        m_last = now;
        return true;
    }
    // The next message goes through whatever the time.
    void Reset() { m_started = false; }

private:
    std::chrono::milliseconds m_interval;
    std::chrono::steady_clock::time_point m_last{};
    bool m_started = false;
};
