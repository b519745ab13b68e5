/*
 * Checks the frame of a binary property list once and then resolves references, markers and counts
 * on demand. Read fills the fields from the trailer, and the other methods rely on the limits it
 * has checked. They read objects through ObjectArea, which ends where the offset table starts, so
 * no object's bytes can run into the table.
 */
#include "BplistObjectTable.h"

#include <string_view>

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;

}  // namespace

std::optional<BplistObjectTable> BplistObjectTable::Read(std::span<const uint8_t> bytes, int& failedRule) {
    BplistObjectTable table(bytes);
    ByteReader r(bytes);
    const auto magic = r.TakeText(kMagic.size());
    // The shortest list accepted has 8 + 1 + 32 = 41 bytes. This also guarantees the whole
    // trailer, so the reads below can be dereferenced unchecked.
    if (!magic || *magic != kMagic || bytes.size() < kMagic.size() + 1 + kTrailerSize) {
        failedRule = 1;
        return std::nullopt;
    }
    const size_t trailerAt = bytes.size() - kTrailerSize;
    r.Seek(trailerAt + 6);
    table.m_offsetSize = *r.U8();
    table.m_refSize = *r.U8();
    table.m_objectCount = *r.U64();
    table.m_topObject = *r.U64();
    const uint64_t tableAt = *r.U64();
    // An offset size of 0 must be refused here, as the next check divides by it.
    if (table.m_offsetSize < 1 || table.m_offsetSize > 8 || table.m_refSize < 1 || table.m_refSize > 8 ||
        table.m_objectCount == 0 || table.m_topObject >= table.m_objectCount) {
        failedRule = 2;
        return std::nullopt;
    }
    // rule 3, written so that nothing overflows: k×S <= N-32-T
    if (tableAt < kMagic.size() || tableAt > trailerAt ||
        table.m_objectCount > (trailerAt - tableAt) / table.m_offsetSize) {
        failedRule = 3;
        return std::nullopt;
    }
    table.m_offsetTable = size_t(tableAt);
    return table;
}

std::optional<size_t> BplistObjectTable::ObjectOffset(uint64_t ref) const {
    // This test must precede the multiplication: below the object count, the entry's position
    // stays within the table that Read has checked.
    if (ref >= m_objectCount) return std::nullopt;
    ByteReader r(m_bytes, m_offsetTable + size_t(ref) * m_offsetSize);
    const auto offset = r.UIntBE(m_offsetSize);
    if (!offset || *offset < kMagic.size() || *offset >= m_offsetTable) return std::nullopt;
    return size_t(*offset);
}

std::optional<uint64_t> BplistObjectTable::RefAt(size_t at) const {
    ByteReader r(ObjectArea(), at);
    // A start that the reader did not take as given is refused, so that no reference is read from
    // another place.
    if (r.Position() != at) return std::nullopt;
    return r.UIntBE(m_refSize);
}

std::optional<BplistObjectTable::Object> BplistObjectTable::ObjectAt(uint64_t ref) const {
    const auto at = ObjectOffset(ref);
    if (!at) return std::nullopt;
    ByteReader r(ObjectArea(), *at);
    const uint8_t marker = *r.U8();  // rule 4 keeps the offset below the table, so one byte is there
    return Object{uint8_t(marker >> 4), uint8_t(marker & 0x0F), r.Position()};
}

std::optional<BplistObjectTable::Count> BplistObjectTable::CountOf(const Object& object) const {
    ByteReader r(ObjectArea(), object.afterMarker);
    if (object.nibble != 0x0F) return Count{object.nibble, r.Position()};
    const auto intMarker = r.U8();
    // For a marker 0x5F at 50, followed by 0x10 and 0x14, the count is 20 and the payload starts
    // at 53. The value can be as large as 64 bits allow, so callers must compare it with the bytes
    // left.
    if (!intMarker || (*intMarker >> 4) != kKindInteger || (*intMarker & 0x0F) > 3) return std::nullopt;
    const auto value = r.UIntBE(size_t(1) << (*intMarker & 0x0F));
    if (!value) return std::nullopt;
    return Count{*value, r.Position()};
}
