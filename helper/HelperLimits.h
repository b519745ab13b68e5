// HelperLimits: the kernel limits the media helper sets on itself before each step of a request,
// under the caps the program set when it started it (MediaHelper): its writable memory (the
// kernel's data limit, which counts what the process allocated and maps to write, not the address
// space it only reserves, such as its allocator's arenas) at what it holds now plus the step's
// allowance, and its CPU time at what it has used plus a request's share (past it the kernel ends
// the helper). What it holds is read from /proc/self/statm, opened once before any request.
// Owned by the helper's main; its one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <sys/resource.h>

#include "UniqueFd.h"

class HelperLimits {
public:
    HelperLimits();

    // The bytes of writable memory held now (allocated, and mapped to write); 0 when unknown.
    uint64_t Held() const;
    // Writable memory: what is held now and `bytes` more (no more than the cap); false when the
    // limit could not be set (the step is not taken).
    bool AllowMemory(uint64_t bytes);
    // CPU time: what was used and `seconds` more; with 0, as much as the cap allows (playback).
    bool AllowCpu(uint64_t seconds);

private:
    // The resource's limits: the caps read once, with the soft limit as last set.
    static const rlimit& Caps(int resource, std::optional<rlimit>& cached);
    // Sets its soft limit to `soft`, no more than its cap (no call when it stands there already).
    static bool Set(int resource, std::optional<rlimit>& cached, uint64_t soft);

    UniqueFd m_statm;
    std::optional<rlimit> m_data, m_cpu;
};
