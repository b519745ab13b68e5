#include "FileIdSet.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kMinSlots = 64;

// The first 64 bits of the digest that an ID's first 16 hexadecimal digits write.
uint64_t Digest64(const BackupFileId& id) {
    uint64_t value = 0;
    for (char c : id.View().substr(0, 16)) value = value << 4 | uint64_t(c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10);
    return value;
}

// At most three slots in four are used.
size_t SlotsFor(size_t n) { return std::bit_ceil(std::max(n + n / 3 + 1, kMinSlots)); }

}  // namespace

void FileIdSet::Reserve(size_t n) {
    if (SlotsFor(n) > m_slots.size()) Rehash(SlotsFor(n));
}

size_t FileIdSet::Find(const BackupFileId& id, uint64_t digest) const {
    const size_t mask = m_slots.size() - 1;
    const auto high = uint32_t(digest >> 32), low = uint32_t(digest);
    for (size_t slot = size_t(digest) & mask;; slot = (slot + 1) & mask) {  // linear probing
        const Slot& s = m_slots[slot];
        if (s.record == kFree) return slot;
        if (s.digestHigh == high && s.digestLow == low && m_files[s.record].sFileId == id) return slot;
    }
}

bool FileIdSet::Insert(size_t index) {
    if (index >= kFree) return true;  // past what a slot can number: listed without a check
    if (SlotsFor(m_size + 1) > m_slots.size()) Rehash(SlotsFor(m_size + 1) * 2);
    const BackupFileId& id = m_files[index].sFileId;
    const uint64_t digest = Digest64(id);
    Slot& slot = m_slots[Find(id, digest)];
    if (slot.record != kFree) return false;
    slot = {uint32_t(index), uint32_t(digest >> 32), uint32_t(digest)};
    ++m_size;
    return true;
}

void FileIdSet::Rehash(size_t slots) {
    decltype(m_slots) old(slots);
    old.swap(m_slots);
    for (const Slot& s : old) {
        if (s.record == kFree) continue;
        const uint64_t digest = uint64_t(s.digestHigh) << 32 | s.digestLow;
        m_slots[Find(m_files[s.record].sFileId, digest)] = s;
    }
}
