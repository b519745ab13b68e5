/*
 * Scans text once from left to right, to cut it into fields or to take a leading integer without
 * overflow.
 */
#include "RecordTextLocal.h"

#include <limits>

std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, end - start));
        // After a trailing separator start equals text.size(), which find and substr accept, so a
        // last empty piece is added.
        start = end + 1;
    }
}

int64_t LeadingIntegerValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate as a negative number so that the lowest value fits too.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, so the next step cannot pass kMin: after 922337203685477580 a
        // digit 8 still fits, a 9 clamps.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // kMin has no positive counterpart and negating it would overflow.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}
