// PhoneTimes: the time rules of the phone parsers on top of the engine's text helpers. Stored
// times come as Unix seconds (older layouts), Apple absolute seconds, or (messages from iOS 11)
// Apple absolute nanoseconds, which are cut to their first nine digits. A carved time is kept
// only when it is non-zero and plausible (after 978278399, not in the future). Stateless; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class LiveRow;

enum class StoredTime {
    UnixSeconds,        // kept as stored
    AppleSeconds,       // + 978307200
    AppleSecondsOrNano, // a positive value cut to its first nine digits, then + 978307200
};

// A positive value of more than nine digits cut to its first nine; anything else unchanged.
int64_t CutToNineDigits(int64_t stored);

// A live message date of the handle layout: a positive value is cut to nine digits and turned
// into Unix seconds; zero and negative values stay as they are.
int64_t LiveMessageDate(int64_t stored);

// A live Apple time that the database keeps as a floating value: truncated to whole seconds,
// a positive result turned into Unix seconds. nullopt for a value no 64-bit integer holds.
std::optional<int64_t> LiveAppleSeconds(double stored);

// A floating number of seconds truncated toward zero; nullopt for NaN, infinities and values
// outside the 64-bit range.
std::optional<int64_t> TruncateSeconds(double value);

// The carved-time rule: a non-zero stored value converted as `how`, kept when the result is
// non-zero and plausible; nullopt otherwise.
std::optional<int64_t> AcceptCarvedTime(int64_t stored, StoredTime how);

// A carved Apple time of a record that may lie in the future (events, reminders, chat
// messages): a non-zero value turned into Unix seconds, kept when after 978278399.
std::optional<int64_t> AcceptCarvedFutureTime(int64_t stored);

// The same for a column where a value of 0 or less means "none" and is kept as it is.
std::optional<int64_t> AcceptCarvedOptionalTime(int64_t stored);

// Whether a carved value of this kind can hold an Apple time of a column with real or numeric
// affinity: a REAL, or, for a time at a whole second, which SQLite stores as an INTEGER, a 4-,
// 6- or 8-byte integer (smaller ones cannot reach a plausible time).
bool IsStoredTimeKind(uint32_t kind);

// A live Apple date of the row's column: a FLOAT (and, with integerToo, an INTEGER) truncated to
// whole seconds, a positive value turned into Unix seconds; nullopt for any other type.
std::optional<int64_t> LiveAppleDate(const LiveRow& row, std::string_view column, bool integerToo);
