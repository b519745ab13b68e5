// SubstringIndex: answers "which is the first of these texts, in the order they were added,
// that contains this needle" without searching every text: each text's 4-byte grams are
// indexed, and only the texts holding the needle's rarest gram are searched. The same answer
// as a walk of all texts in order. The texts are borrowed and must outlive the index. One
// thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class SubstringIndex {
public:
    void Add(std::string_view text) {
        const auto index = static_cast<uint32_t>(m_texts.size());
        m_texts.push_back(text);
        for (size_t i = 0; i + kGram <= text.size(); ++i) {
            std::vector<uint32_t>& postings = m_grams[GramAt(text, i)];
            if (postings.empty() || postings.back() != index) postings.push_back(index);
        }
    }

    // Index of the first added text containing the needle; nullopt for none or an empty needle.
    std::optional<size_t> FirstContaining(std::string_view needle) const {
        if (needle.empty()) return std::nullopt;
        if (needle.size() < kGram) {
            for (size_t i = 0; i < m_texts.size(); ++i)
                if (m_texts[i].find(needle) != std::string_view::npos) return i;
            return std::nullopt;
        }
        const std::vector<uint32_t>* rarest = nullptr;
        for (size_t i = 0; i + kGram <= needle.size(); ++i) {
            const auto found = m_grams.find(GramAt(needle, i));
            if (found == m_grams.end()) return std::nullopt;  // no text holds this part of it
            if (!rarest || found->second.size() < rarest->size()) rarest = &found->second;
        }
        for (uint32_t index : *rarest)
            if (m_texts[index].find(needle) != std::string_view::npos) return index;
        return std::nullopt;
    }

private:
    static constexpr size_t kGram = 4;
    static uint32_t GramAt(std::string_view text, size_t at) {
        uint32_t gram = 0;
        std::memcpy(&gram, text.data() + at, kGram);
        return gram;
    }

    std::vector<std::string_view> m_texts;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_grams;
};
