/*
 * Places small texts one after another in the last chunk and gives larger ones a chunk of their
 * own; m_used and m_capacity describe the last chunk being filled.
 */
#include "TextArena.h"

namespace {
constexpr size_t kAlignment = alignof(std::max_align_t);
constexpr size_t kOwnChunkFrom = size_t(64) << 10;  // larger texts get a chunk of their own
}  // namespace

char* TextArena::Allocate(size_t n) {
    const size_t rounded = (n + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded >= kOwnChunkFrom) {
        char* p = static_cast<char*>(huge_pages::Allocate(rounded));
        // Keep the last chunk the one being filled.
        m_chunks.insert(m_chunks.end() - (m_chunks.empty() ? 0 : 1), Chunk{{p, Chunk::Free{rounded}}});
        return p;
    }
    // A text that does not fit starts a new chunk, and the old one's remainder stays unused.
    if (m_chunks.empty() || m_capacity - m_used < rounded) {
        char* p = static_cast<char*>(huge_pages::Allocate(huge_pages::kUnit));
        m_chunks.push_back(Chunk{{p, Chunk::Free{huge_pages::kUnit}}});
        m_used = 0;
        m_capacity = huge_pages::kUnit;
    }
    char* p = m_chunks.back().memory.get() + m_used;
    m_used += rounded;
    return p;
}
