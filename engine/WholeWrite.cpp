/*
 * Both public functions share one loop that hands the kernel the still unwritten rest of the span;
 * an engaged offset selects pwrite and moves forward with it.
 */
#include "WholeWrite.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

namespace {
bool Write(int descriptor, std::optional<uint64_t> at, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = at ? ::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(*at))
                             : ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure because retrying it could loop forever.
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
        if (at) *at += static_cast<uint64_t>(n);
    }
    return true;
}
}  // namespace

bool WriteWhole(int descriptor, std::span<const uint8_t> bytes) { return Write(descriptor, std::nullopt, bytes); }

bool WriteWholeAt(int descriptor, uint64_t at, std::span<const uint8_t> bytes) { return Write(descriptor, at, bytes); }
