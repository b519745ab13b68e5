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

bool HelperLimits::AllowMemory(uint64_t bytes) {
    rlimit limit{};
    const uint64_t held = Held();
    if (held == 0 || getrlimit(RLIMIT_DATA, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? held + bytes : std::min<uint64_t>(held + bytes, limit.rlim_max);
    return setrlimit(RLIMIT_DATA, &limit) == 0;
}

bool HelperLimits::AllowCpu(uint64_t seconds) {
    rlimit limit{};
    rusage usage{};
    if (getrlimit(RLIMIT_CPU, &limit) != 0 || getrusage(RUSAGE_SELF, &usage) != 0) return false;
    if (seconds == 0) {
        limit.rlim_cur = limit.rlim_max;
    } else {
        const uint64_t used = uint64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;  // rounded up
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? used + seconds : std::min<uint64_t>(used + seconds, limit.rlim_max);
    }
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}
