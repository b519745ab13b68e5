// SubstringIndex: answers "which is the first of these texts, in the order they were added,
// that contains this needle" without searching every text: each text's 4-byte grams are hashed
// into buckets, a bucket listing once each text that holds a gram of it, and only the texts of
// the needle's smallest bucket are searched. The same answer as a walk of all texts in order.
// The texts are borrowed and must outlive the index. One thread.
//
// Its cost follows the text, and is paid from the work share it is given (ScanLedger, a step
// for each byte read):
//   S1 the index is made, on the first question, in two passes over the texts, and holds at most
//      four bytes for each byte of them (and four for each bucket, a bucket for every eight
//      bytes); when the share cannot pay for the passes, no index is made and every search
//      reads the texts in order.
//   S2 a search reads each text it tries once, whatever the needle (no byte is compared again
//      and again), and pays the bytes it read and the needle's; when the share cannot pay for the
//      whole text it ends unanswered, and so does every later search.
#pragma once

#include "ScanLedger.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class SubstringIndex {
public:
    explicit SubstringIndex(ScanLedger::WorkShare& work) : m_work(work) {}

    void Add(std::string_view text);

    // What a question found: the index of the first text that holds the needle (none for no
    // text, or an empty needle), or that the work share ran out before it was known.
    struct Answer {
        std::optional<size_t> text;
        bool unanswered = false;
    };
    Answer FirstContaining(std::string_view needle);

    // Whether the text holds the needle (rule S2), read with the share; nullopt when the share
    // cannot pay for it.
    static std::optional<bool> Holds(std::string_view text, std::string_view needle, ScanLedger::WorkShare& work);

private:
    static constexpr size_t kGram = 4;
    void Build();
    uint32_t BucketAt(std::string_view text, size_t at) const;

    ScanLedger::WorkShare& m_work;
    std::vector<std::string_view> m_texts;
    uint64_t m_bytes = 0;
    bool m_built = false;
    uint32_t m_shift = 32;              // of the gram's hash: 32 less the bucket bits
    std::vector<uint32_t> m_starts;     // per bucket, where its texts begin in m_postings; one more at the end
    std::vector<uint32_t> m_postings;   // text indexes, rising within each bucket
};
