#include "FileIdSet.h"

#include "Fnv1a.h"

#include <bit>
#include <cstdint>
#include <span>

namespace {

constexpr size_t kMinSlots = 64;
// The digits of an ID are those of a digest, evenly spread: a hash of the first 16 is enough.
constexpr size_t kHashedDigits = 16;

}  // namespace

void FileIdSet::Reserve(size_t n) {
    if (n * 2 > m_slots.size()) Rehash(std::bit_ceil(std::max(n * 2, kMinSlots)));
}

size_t FileIdSet::SlotOf(const BackupFileId& id) const {
    const std::string_view text = id.View();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), kHashedDigits);
    const size_t mask = m_slots.size() - 1;
    size_t slot = size_t(Fnv1a(bytes)) & mask;
    while (m_slots[slot] && !(*m_slots[slot] == id)) slot = (slot + 1) & mask;  // linear probing
    return slot;
}

bool FileIdSet::Insert(const BackupFileId& id) {
    if ((m_size + 1) * 2 > m_slots.size()) Rehash(std::max(m_slots.size() * 2, kMinSlots));  // load <= 1/2
    const size_t slot = SlotOf(id);
    if (m_slots[slot]) return false;
    m_slots[slot] = &id;
    ++m_size;
    return true;
}

void FileIdSet::Rehash(size_t slots) {
    std::vector<const BackupFileId*> old(slots, nullptr);
    old.swap(m_slots);
    for (const BackupFileId* id : old)
        if (id) m_slots[SlotOf(*id)] = id;
}
