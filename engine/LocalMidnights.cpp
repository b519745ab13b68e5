/*
 * Converts day texts to Unix seconds with mktime and remembers the last answer.
 */
#include "LocalMidnights.h"

#include <charconv>
#include <ctime>

namespace {

bool ParseNumber(std::string_view text, int& value) {
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::optional<int64_t> LocalMidnight(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    int year = 0, month = 0, mday = 0;
    if (!ParseNumber(day.substr(0, 4), year) || !ParseNumber(day.substr(5, 2), month) ||
        !ParseNumber(day.substr(8, 2), mday))
        return std::nullopt;
    if (month < 1 || month > 12 || mday < 1 || mday > 31) return std::nullopt;
    std::tm tm{};
    // tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2, 5.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    // Negative lets mktime work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == std::time_t(-1)) return std::nullopt;
    return int64_t(t);
}

int64_t LocalMidnights::Of(std::string_view day) {
    // Without m_asked, a first call with an empty day would match the initial m_day and skip the
    // conversion.
    if (!m_asked || day != m_day) {
        m_day.assign(day);
        m_midnight = m_convert(day).value_or(0);
        m_asked = true;
    }
    return m_midnight;
}
