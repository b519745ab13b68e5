// HelperProgress: whether a media helper that owes an answer has stalled, judged by the CPU time it
// uses (/proc/<pid>/stat) and not by the clock alone, so that a helper decoding slowly on a loaded
// machine is not taken for one that hangs. Since it was last heard from (made, or Heard), a helper
// stalls when it used no CPU for `idle` (it waits on what never comes), used `busy` of CPU (it
// spins), or `wall` passed (a bound for one that only trickles); its CPU time counts from the
// first look (Interval after it was heard from). Owned by one thread.
#pragma once

#include <chrono>
#include <sys/types.h>

class HelperProgress {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::milliseconds idle, busy, wall;
    };
    // Limits that replace every one given to the helpers watched after (tests shorten them);
    // none brings back each one's own.
    static void Override(const Limits& limits);
    static void Restore();

    HelperProgress(pid_t pid, const Limits& limits);
    // The helper was heard from: the limits count from now.
    void Heard();
    // Looks at its CPU time now; true once it stalled.
    bool Stalled();
    // How long to wait before looking again.
    std::chrono::milliseconds Interval() const;

private:
    // Its CPU time so far, user and system; negative when it cannot be read.
    std::chrono::milliseconds CpuTime() const;

    pid_t m_pid;
    Limits m_limits;
    Clock::time_point m_heard, m_lastBusy;
    std::chrono::milliseconds m_cpuHeard{0}, m_cpuSeen{0};
    bool m_cpuRead = false;
};
