/*
 * Allocates record blocks and destroys their records from the last one backwards.
 */
#include "BackupFileStore.h"

BackupFileStore::Block::Block() : m_memory(huge_pages::Allocate(kBytes)) {}

BackupFileStore::Block::~Block() {
    while (m_count > 0) PopBack();
}

void BackupFileStore::Block::PopBack() {
    --m_count;
    std::destroy_at(Slot(m_count));
}

void BackupFileStore::truncate(size_t n) {
    while (m_size > n) {
        m_blocks.back()->PopBack();
        --m_size;
        // The last block must never be empty, or PopBack would wrap its count.
        if (m_blocks.back()->Count() == 0) m_blocks.pop_back();
    }
}
