// WholeWrite: writing all of a span to an open descriptor, however many bytes each write takes
// and whatever signal interrupts it: at the descriptor's position (which then moves past them),
// or at an offset (the position stays). Free functions; any thread.
#pragma once

#include <cstdint>
#include <span>

// False when a write fails or takes nothing; what was written before stays.
bool WriteWhole(int descriptor, std::span<const uint8_t> bytes);
bool WriteWholeAt(int descriptor, uint64_t at, std::span<const uint8_t> bytes);
