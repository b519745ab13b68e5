#include "BackupFileStore.h"

#include <sys/mman.h>

BackupFileStore::Block::Block() : m_memory(std::aligned_alloc(kBytes, kBytes)) {
    if (!m_memory) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(m_memory.get(), kBytes, MADV_HUGEPAGE);  // advice only: without huge pages nothing changes
#endif
}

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
        if (m_blocks.back()->Count() == 0) m_blocks.pop_back();
    }
}
