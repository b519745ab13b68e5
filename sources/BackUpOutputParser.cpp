/*
 * Collects output in m_partial until a line break arrives, then hands the whole line to TakeLine,
 * which checks it for failure marks and progress. Call Feed for each chunk in order and Finish
 * once at the end, and read Failed after that. The failure flag is not reset, so each run needs a
 * fresh parser.
 */
#include "BackUpOutputParser.h"

namespace {

// A line that never ends is cut to its tail, so a tool printing no line breaks cannot make
// the buffer grow without bound.
constexpr size_t kMaxPartial = 64 * 1024;
constexpr size_t kKeptTail = 1024;

}  // namespace

std::optional<int> BackUpOutputParser::PercentOf(std::string_view line) {
    const size_t finished = line.find("Finished");
    if (finished == std::string_view::npos) return std::nullopt;
    const size_t percent = line.rfind('%', finished);
    if (percent == std::string_view::npos) return std::nullopt;
    // At most three digits are taken, so the number cannot overflow: "250% Finished" reads as 250
    // and is dropped as above 100.
    size_t begin = percent;
    while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9' && percent - begin < 3) --begin;
    if (begin == percent) return std::nullopt;
    int value = 0;
    for (size_t i = begin; i < percent; ++i) value = value * 10 + (line[i] - '0');
    if (value > 100) return std::nullopt;
    return value;
}

bool BackUpOutputParser::IsFailureLine(std::string_view line) {
    return line.find("ERROR") != std::string_view::npos || line.find("Backup Failed") != std::string_view::npos ||
           line.find("Backup Aborted") != std::string_view::npos;
}

void BackUpOutputParser::TakeLine(std::string_view line, const PercentFn& onPercent) {
    if (IsFailureLine(line)) m_failed = true;
    if (auto value = PercentOf(line); value && onPercent) onPercent(*value);
}

void BackUpOutputParser::Feed(std::string_view chunk, const PercentFn& onPercent) {
    for (;;) {
        // A "\r\n" pair ends the line and then an empty one, which yields neither progress nor
        // failure.
        const size_t end = chunk.find_first_of("\r\n");
        if (end == std::string_view::npos) break;
        m_partial.append(chunk.substr(0, end));
        TakeLine(m_partial, onPercent);
        m_partial.clear();
        chunk.remove_prefix(end + 1);
    }
    m_partial.append(chunk);
    if (m_partial.size() > kMaxPartial) {
        // Looked at before the cut, because a failure mark ahead of the kept 1024 bytes would be
        // lost with them.
        if (IsFailureLine(m_partial)) m_failed = true;
        m_partial.erase(0, m_partial.size() - kKeptTail);
    }
    // Rule 4: the bar being drawn reports as soon as its "Finished" is there.
    if (auto value = PercentOf(m_partial); value && onPercent) onPercent(*value);
}

void BackUpOutputParser::Finish(const PercentFn& onPercent) {
    // Without this a failure mark in a last line that has no line break would go unseen.
    if (!m_partial.empty()) TakeLine(m_partial, onPercent);
    m_partial.clear();
}
