/*
 * Converts and checks times, tests and normalises short texts, and splits, searches and parses
 * them. The functions keep no state and mostly stand alone; IsPlausibleTime supplies the clock to
 * IsPlausibleTimeAt, and NormalizePhoneNumber builds on DropThrough. Numbers out of range are
 * clamped, and unusable input ends in false, an empty text or nullopt.
 */
#include "TextHelpers.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes everything up to and including the first occurrence of marker, if any.
void DropThrough(std::string& s, std::string_view marker) {
    const size_t at = s.find(marker);
    if (at != std::string::npos) s.erase(0, at + marker.size());
}

}  // namespace

int64_t MacAbsoluteToUnixTime(int64_t t) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Testing against kMax minus the offset keeps the sum from overflowing; a negative t needs no
    // test, since the offset is positive.
    if (t > kMax - kMacAbsoluteTimeOffset) return kMax;
    return t + kMacAbsoluteTimeOffset;
}

int64_t CurrentUnixTime() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool IsPlausibleTimeAt(int64_t t, std::optional<int64_t> latest) {
    // The lower limit itself is rejected: 978278399 fails and 978278400 passes.
    return t > kEarliestRejectedTime && (!latest || t <= *latest);
}

bool IsPlausibleTime(int64_t t, bool bAllowFuture) {
    return IsPlausibleTimeAt(t, bAllowFuture ? std::nullopt : std::optional<int64_t>(CurrentUnixTime()));
}

std::string FormatLocalTime(int64_t t, std::string_view format) {
    // Matters only where time_t is narrower than 64 bits: the cast below would turn a far time
    // into a wrong but valid-looking one.
    if constexpr (sizeof(time_t) < sizeof(int64_t)) {
        if (t < std::numeric_limits<time_t>::min() || t > std::numeric_limits<time_t>::max()) return {};
    }
    const time_t tt = static_cast<time_t>(t);
    std::tm local{};
    if (!localtime_r(&tt, &local)) return {};
    const std::string fmt(format);
    // strftime reports 0 both for an empty result and for a too small buffer; grow a few times.
    for (size_t size = 260; size <= 4096; size *= 4) {
        // The sizes tried are 260 and 1040; the next, 4160, ends the loop, so a text of 1040 bytes
        // or more comes back empty.
        std::string out(size, '\0');
        const size_t n = std::strftime(out.data(), out.size(), fmt.c_str(), &local);
        if (n > 0) {
            out.resize(n);
            return out;
        }
    }
    return {};
}

int64_t LeadingDigitsValue(int64_t v, int n) {
    if (v <= 0) return v;
    if (n < 1) n = 1;
    int digits = 0;
    for (int64_t x = v; x > 0; x /= 10) ++digits;
    // Drops one digit from the right for each digit beyond n: 1700000000123 with n = 10 has 13
    // digits, is divided three times and gives 1700000000.
    for (int i = n; i < digits; ++i) v /= 10;
    return v;
}

bool IsAllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

bool LooksLikePhoneNumber(std::string_view s) {
    int significant = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '+' || c == '-' || c == '?') continue;
        if (c == '\xC2') {
            if (i + 1 < s.size() && s[i + 1] == '\xA0') {
                ++i;  // a no-break space is a separator
                continue;
            }
            ++significant;
            continue;
        }
        if (!IsDigit(c)) return false;
        ++significant;
    }
    // Separators alone leave the count at 0, so an empty text or "+-- " fails here, as does "+1 2"
    // with its two digits.
    return significant >= 3;
}

bool IsIdString(std::string_view s) {
    if (s.size() < 6 || s.size() > 20) return false;
    for (char c : s) {
        const bool ok = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                        c == '@' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsRedPacketTitle(std::string_view s) { return s == "微信红包"; }

bool IsAppMessageType6(std::string_view s) { return s.find("<type>6</type>") != std::string_view::npos; }

bool IsRedPacketGreeting(std::string_view s) {
    constexpr std::string_view kGreeting = "微信红包 我给你发了一个红包,赶紧去拆!";
    // 17 Chinese characters of 3 bytes and 3 ASCII bytes make 54; compiled in an encoding that
    // changes this length, the literal stops the build.
    static_assert(kGreeting.size() == 54);
    return s.starts_with(kGreeting);
}

bool LooseStringEqual(std::string_view a, std::string_view b, int n) {
    if (a == b) return true;
    if (a.empty()) return false;
    if (n < 1) n = 1;
    // A larger n compares less: for 10 bytes in a, n = 3 gives k = 3 and n = 10 gives k = 1. A b
    // shorter than k never matches, and swapping a and b can change the answer.
    const size_t k = static_cast<size_t>(n) < a.size() ? a.size() / static_cast<size_t>(n) : 1;
    return b.substr(0, k) == a.substr(0, k);
}

std::string NormalizePhoneNumber(std::string_view s) {
    std::string text(s);
    // Text before the marker goes too: "12+86 345" gives "345". The search for "+85" then sees
    // only what this one left.
    DropThrough(text, "+86");
    DropThrough(text, "+85");
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (IsDigit(c)) digits.push_back(c);
    return digits;
}

size_t Utf8CutLength(std::string_view text, size_t max) {
    // Past this test text[max] exists, so the loop can look at the first byte cut off. For the
    // bytes 61 E2 82 AC and max 3 it steps back from AC over 82 to E2 and returns 1.
    if (text.size() <= max) return text.size();
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

std::string& AsciiToLower(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The text is written anew in one forward pass: a replacement in place would move the whole
// tail at each occurrence, which costs the text's length times the occurrences.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern matches everywhere without moving done forward, so the loop below would
    // never end.
    if (from.empty()) return;
    size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    for (; at != std::string::npos; at = text.find(from, done)) {
        // The search resumes after the whole match, so "aaa" with "aa" replaced by "b" gives "ba".
        // The source text stays unchanged until the final move.
        out.append(text, done, at - done).append(to);
        done = at + from.size();
    }
    out.append(text, done);
    text = std::move(out);
}

std::vector<std::string> SplitByDelimiters(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    if (text.empty() || delimiters.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t at = text.find_first_of(delimiters); at != std::string_view::npos;
         at = text.find_first_of(delimiters, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    // start may equal the text's length here, which yields an empty last piece: ",a," split at ","
    // gives "", "a" and "".
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::optional<size_t> FindNthSubstring(std::string_view s, std::string_view pattern, int n) {
    if (s.empty() || pattern.empty()) return std::nullopt;
    if (n < 0) {
        const size_t at = s.rfind(pattern);
        if (at == std::string_view::npos) return std::nullopt;
        return at;
    }
    const int wanted = n == 0 ? 1 : n;
    size_t at = s.find(pattern);
    // Moving on by one byte, not by the pattern's length, finds overlapping occurrences: "aa" in
    // "aaa" with n = 2 is at 1.
    for (int i = 1; i < wanted && at != std::string_view::npos; ++i) at = s.find(pattern, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::optional<std::string> CopyStringN(std::string_view s, int n) {
    if (n < 1) return std::nullopt;
    std::string_view head = s.substr(0, static_cast<size_t>(n));
    // Without a 0 byte find returns npos, and substr then keeps the whole head.
    return std::string(head.substr(0, head.find('\0')));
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
        // Checks before multiplying that value * 10 - digit stays at or above kMin. At value
        // -922337203685477580 the digit 8 still fits and gives kMin exactly, while 9 clamps.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // Negating kMin would overflow, so a positive number that reached it becomes the largest value
    // instead.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}
