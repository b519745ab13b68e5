// LocalMidnights: the local midnight of "yyyy-MM-dd" days as Unix seconds, for records handed
// out in time order (the media records: files newest first, their days in runs). A day is
// converted when it differs from the one asked before, so a run of files of one day costs one
// conversion: each asks glibc's mktime, which looks at the zone file again when TZ is unset.
// The conversion of a day gives what it gave the time before when asked again at once (glibc
// starts from the offset of its last answer, which is that day's), so the answers are those of a
// conversion per file. Plain value; one thread (mktime reads the process's time zone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Local midnight of a "yyyy-MM-dd" day as Unix seconds; nothing for any other text.
std::optional<int64_t> LocalMidnight(std::string_view day);

class LocalMidnights {
public:
    using Convert = std::optional<int64_t> (*)(std::string_view day);
    explicit LocalMidnights(Convert convert = LocalMidnight) : m_convert(convert) {}

    // The day's local midnight; 0 for a text that is no day.
    int64_t Of(std::string_view day);

private:
    Convert m_convert;
    bool m_asked = false;
    std::string m_day;
    int64_t m_midnight = 0;
};
