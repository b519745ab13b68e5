/*
 * Converts stored times to Unix seconds under two regimes. The live functions let zero and
 * negative values through unconverted, while the carved ones answer nullopt for a value that
 * cannot be a believable time, so their callers can tell a rejected value from a date. Both share
 * the same nine-digit cut and the same Apple epoch shift.
 */
#include "PhoneTimes.h"

#include "LiveRow.h"
#include "SqliteRecordFormat.h"
#include "TextHelpers.h"

#include <cmath>

int64_t CutToNineDigits(int64_t stored) { return stored > 0 ? LeadingDigitsValue(stored, 9) : stored; }

int64_t LiveMessageDate(int64_t stored) {
    return stored > 0 ? MacAbsoluteToUnixTime(CutToNineDigits(stored)) : stored;
}

std::optional<int64_t> TruncateSeconds(double value) {
    // The upper bound is excluded because 2^63 does not fit in int64_t while -2^63 does; casting a
    // NaN or an out-of-range double is undefined behaviour in C++.
    if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int64_t> LiveAppleSeconds(double stored) {
    const auto seconds = TruncateSeconds(stored);
    if (!seconds) return std::nullopt;
    return *seconds > 0 ? MacAbsoluteToUnixTime(*seconds) : *seconds;
}

std::optional<int64_t> AcceptCarvedTime(int64_t stored, StoredTime how) {
    if (stored == 0) return std::nullopt;
    int64_t t = stored;
    switch (how) {
        case StoredTime::UnixSeconds: break;
        case StoredTime::AppleSeconds: t = MacAbsoluteToUnixTime(stored); break;
        // For example, 600000000000000000 nanoseconds is cut to 600000000 and becomes 1578307200;
        // a nine-digit count of seconds passes the cut unchanged.
        case StoredTime::AppleSecondsOrNano: t = MacAbsoluteToUnixTime(CutToNineDigits(stored)); break;
    }
    if (t == 0 || !IsPlausibleTime(t)) return std::nullopt;
    return t;
}

std::optional<int64_t> AcceptCarvedFutureTime(int64_t stored) {
    if (stored == 0) return std::nullopt;
    const int64_t t = MacAbsoluteToUnixTime(stored);
    if (!IsPlausibleTime(t, true)) return std::nullopt;
    return t;
}

std::optional<int64_t> AcceptCarvedOptionalTime(int64_t stored) {
    if (stored <= 0) return stored;
    return AcceptCarvedFutureTime(stored);
}

std::optional<int64_t> LiveAppleDate(const LiveRow& row, std::string_view column, bool integerToo) {
    if (const auto f = row.Float(column)) return LiveAppleSeconds(*f);
    if (!integerToo) return std::nullopt;
    const auto i = row.Integer(column);
    if (!i) return std::nullopt;
    return *i > 0 ? MacAbsoluteToUnixTime(*i) : *i;
}

bool IsStoredTimeKind(uint32_t kind) {
    return kind == sqlitefmt::kKindReal || kind == sqlitefmt::kKindInt32 || kind == sqlitefmt::kKindInt48 ||
           kind == sqlitefmt::kKindInt64;
}
