#include "HelperProgress.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "UniqueFd.h"

namespace {

std::atomic<bool> g_overridden{false};
std::atomic<int64_t> g_idle{0}, g_busy{0}, g_wall{0};  // ms

}  // namespace

void HelperProgress::Override(const Limits& limits) {
    g_idle = limits.idle.count();
    g_busy = limits.busy.count();
    g_wall = limits.wall.count();
    g_overridden = true;
}

void HelperProgress::Restore() { g_overridden = false; }

HelperProgress::HelperProgress(pid_t pid, const Limits& limits)
    : m_pid(pid),
      m_limits(g_overridden ? Limits{std::chrono::milliseconds(g_idle.load()), std::chrono::milliseconds(g_busy.load()),
                                     std::chrono::milliseconds(g_wall.load())}
                            : limits) {
    Heard();
}

void HelperProgress::Heard() {
    // Its CPU time is first read at the first look (most answers come before it: a thumbnail's
    // within a millisecond), and counts from there.
    m_heard = m_lastBusy = Clock::now();
    m_cpuRead = false;
}

std::chrono::milliseconds HelperProgress::CpuTime() const {
    // /proc/<pid>/stat: pid, (name), then fields from the state on, separated by spaces; after
    // the name's closing parenthesis the 12th and 13th are utime and stime, in clock ticks, of
    // every thread of the process, those ended too.
    const UniqueFd file(open(("/proc/" + std::to_string(m_pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    char text[1024] = {};
    const ssize_t n = file.Valid() ? read(file.Get(), text, sizeof(text) - 1) : -1;
    const char* field = n > 0 ? std::strrchr(text, ')') : nullptr;
    for (int i = 0; i < 12 && field; ++i) {
        field = std::strchr(field + 1, ' ');
    }
    if (!field) return std::chrono::milliseconds(-1);
    char* end = nullptr;
    const unsigned long long user = std::strtoull(field + 1, &end, 10);
    const unsigned long long system = std::strtoull(end, nullptr, 10);
    const long ticks = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds((user + system) * 1000 / uint64_t(ticks > 0 ? ticks : 100));
}

bool HelperProgress::Stalled() {
    const Clock::time_point now = Clock::now();
    if (now - m_heard >= m_limits.wall) return true;
    const std::chrono::milliseconds cpu = CpuTime();
    if (!m_cpuRead) {
        m_cpuRead = true;
        m_cpuHeard = m_cpuSeen = cpu;
    }
    if (cpu > m_cpuSeen) {
        m_cpuSeen = cpu;
        m_lastBusy = now;
    }
    if (m_cpuSeen - m_cpuHeard >= m_limits.busy) return true;
    return now - m_lastBusy >= m_limits.idle;
}

std::chrono::milliseconds HelperProgress::Interval() const {
    return std::clamp(std::min(m_limits.idle, m_limits.busy) / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}
