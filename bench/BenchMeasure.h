// BenchMeasure: the clocks and the memory high-water mark that the benchmarks print: wall time,
// the process's CPU time, and the peak resident size (reset before the measured part). Linux
// only; one thread.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

inline double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double SecondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// VmHWM of the process in MiB (the peak resident size since the last reset).
inline long PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Wall seconds that one call of f takes.
template <class F>
double Timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return SecondsSince(start);
}

}  // namespace bench
