#include "HelperLimits.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

HelperLimits::HelperLimits() : m_statm(open("/proc/self/statm", O_RDONLY | O_CLOEXEC)) {}

uint64_t HelperLimits::Held() const {
    // /proc/self/statm: sizes in pages: size, resident, shared, text, lib, data (the writable
    // private memory, with the stack), dt.
    char text[128] = {};
    const ssize_t n = m_statm.Valid() ? pread(m_statm.Get(), text, sizeof(text) - 1, 0) : -1;
    if (n <= 0) return 0;
    const char* field = text;
    for (int i = 0; i < 5 && field; ++i) {
        field = std::strchr(field, ' ');
        if (field) ++field;
    }
    return field ? std::strtoull(field, nullptr, 10) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

const rlimit& HelperLimits::Caps(int resource, std::optional<rlimit>& cached) {
    // Read once, at the first request: the program sets the caps before it sends one.
    if (!cached) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0) limit = {0, 0};
        cached = limit;
    }
    return *cached;
}

bool HelperLimits::Set(int resource, std::optional<rlimit>& cached, uint64_t soft) {
    rlimit limit = Caps(resource, cached);
    if (limit.rlim_max == 0) return false;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? soft : std::min<uint64_t>(soft, limit.rlim_max);
    if (limit.rlim_cur == cached->rlim_cur) return true;  // as it stands
    if (setrlimit(resource, &limit) != 0) return false;
    cached->rlim_cur = limit.rlim_cur;
    return true;
}

bool HelperLimits::AllowMemory(uint64_t bytes) {
    const uint64_t held = Held();
    return held != 0 && Set(RLIMIT_DATA, m_data, held + bytes);
}

bool HelperLimits::AllowCpu(uint64_t seconds) {
    if (seconds == 0) return Set(RLIMIT_CPU, m_cpu, Caps(RLIMIT_CPU, m_cpu).rlim_max);
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
    const uint64_t used = uint64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;  // rounded up
    return Set(RLIMIT_CPU, m_cpu, used + seconds);
}
