// BenchWords: the chat-like text of the benchmark workloads: random words from a small list of
// a message's usual words, emoji included. Pure function of the generator; any thread.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

inline std::string Words(std::mt19937_64& rng, size_t minLen, size_t maxLen) {
    static const char* kWords[] = {"see", "you", "tomorrow", "at", "the", "station", "ok", "thanks", "love",
                                   "meeting", "moved", "to", "three", "pm", "call", "me", "when", "home", "😀",
                                   "dinner", "tonight", "?", "running", "late", "sorry", "photo", "sent", "yes"};
    const size_t len = minLen + rng() % (maxLen - minLen);
    std::string s;
    while (s.size() < len) {
        if (!s.empty()) s.push_back(' ');
        s += kWords[rng() % std::size(kWords)];
    }
    return s;
}
