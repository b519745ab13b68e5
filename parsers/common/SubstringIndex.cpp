#include "SubstringIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Rule S1: a bucket for every eight bytes of text, within these.
constexpr uint32_t kFewestBucketBits = 10;
constexpr uint32_t kMostBucketBits = 24;

}  // namespace

void SubstringIndex::Add(std::string_view text) {
    m_texts.push_back(text);
    m_bytes += text.size();
}

uint32_t SubstringIndex::BucketAt(std::string_view text, size_t at) const {
    uint32_t gram = 0;
    std::memcpy(&gram, text.data() + at, kGram);
    return (gram * 0x9E3779B1u) >> m_shift;
}

// Rule S1: counts each bucket's texts in one pass, then lists them in a second; a text is
// listed in a bucket once, however many of its grams fall into it.
void SubstringIndex::Build() {
    m_built = true;
    const uint64_t passes = m_bytes > std::numeric_limits<uint64_t>::max() / 2 ? m_bytes : 2 * m_bytes;
    if (m_bytes >= kNone || m_texts.size() >= kNone || !m_work.Affords(passes)) return;
    m_work.Spend(passes);
    const uint32_t bits = std::clamp<uint32_t>(uint32_t(std::bit_width(m_bytes / 8)), kFewestBucketBits, kMostBucketBits);
    m_shift = 32 - bits;
    const size_t buckets = size_t(1) << bits;
    std::vector<uint32_t> last(buckets);  // the text a bucket listed last
    const auto eachListing = [&](auto list) {
        std::fill(last.begin(), last.end(), kNone);
        for (uint32_t t = 0; t < m_texts.size(); ++t) {
            const std::string_view text = m_texts[t];
            for (size_t i = 0; i + kGram <= text.size(); ++i) {
                const uint32_t b = BucketAt(text, i);
                if (last[b] == t) continue;
                last[b] = t;
                list(b, t);
            }
        }
    };
    m_starts.assign(buckets + 1, 0);
    eachListing([&](uint32_t b, uint32_t) { ++m_starts[b + 1]; });
    for (size_t b = 0; b < buckets; ++b) m_starts[b + 1] += m_starts[b];
    m_postings.resize(m_starts[buckets]);
    std::vector<uint32_t> next(m_starts.begin(), m_starts.end() - 1);
    eachListing([&](uint32_t b, uint32_t t) { m_postings[next[b]++] = t; });
}

std::optional<bool> SubstringIndex::Holds(std::string_view text, std::string_view needle, ScanLedger::WorkShare& work) {
    if (needle.empty()) return true;
    const uint64_t most = uint64_t(text.size()) + needle.size();
    if (!work.Affords(most)) {
        work.Spend(most);  // spent: every later search ends unanswered too
        return std::nullopt;
    }
    // Rule S2: the C library's search reads the text in one pass (its two-way search), never
    // comparing the needle again from each byte; it is paid as far as it read.
    const void* at = memmem(text.data(), text.size(), needle.data(), needle.size());
    work.Spend(at ? uint64_t(static_cast<const char*>(at) - text.data()) + needle.size() : most);
    return at != nullptr;
}

SubstringIndex::Answer SubstringIndex::FirstContaining(std::string_view needle) {
    if (needle.empty()) return {};
    if (!m_built) Build();
    // The texts to try: the needle's smallest bucket, or all of them.
    const uint32_t* first = nullptr;
    const uint32_t* last = nullptr;
    if (!m_postings.empty() && needle.size() >= kGram) {
        for (size_t i = 0; i + kGram <= needle.size(); ++i) {
            const uint32_t b = BucketAt(needle, i);
            const uint32_t* begin = m_postings.data() + m_starts[b];
            const uint32_t* end = m_postings.data() + m_starts[b + 1];
            if (begin == end) return {};  // no text holds this part of it
            if (!first || end - begin < last - first) {
                first = begin;
                last = end;
            }
        }
    }
    const auto firstOf = [&](size_t count, auto textAt) -> Answer {
        for (size_t k = 0; k < count; ++k) {
            const size_t t = textAt(k);
            const auto holds = Holds(m_texts[t], needle, m_work);
            if (!holds) return {std::nullopt, true};
            if (*holds) return {t, false};
        }
        return {};
    };
    if (first) return firstOf(size_t(last - first), [first](size_t k) { return size_t(first[k]); });
    return firstOf(m_texts.size(), [](size_t k) { return k; });
}
