// RowKey and SeenKeys: the duplicate tests of the parsers as hash look-ups. A RowKey packs the
// fields that make two records "the same" into one byte string without ambiguity (integers as
// 8 fixed bytes, texts with their length in front), and SeenKeys remembers the keys of the
// records listed so far, so "is there a listed record with these fields" costs one look-up
// instead of a walk of the list. Values; one parser, scan worker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

class RowKey {
public:
    RowKey& Add(int64_t value) {
        for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    RowKey& Add(std::string_view text) {
        Add(static_cast<int64_t>(text.size()));
        m_bytes.append(text);
        return *this;
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class SeenKeys {
public:
    // True when the key is new (it is remembered from now on); false for a key seen before.
    bool Insert(std::string key) { return m_keys.insert(std::move(key)).second; }
    bool Contains(std::string_view key) const { return m_keys.find(key) != m_keys.end(); }
    size_t Size() const { return m_keys.size(); }
    void Clear() { m_keys.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> m_keys;
};
