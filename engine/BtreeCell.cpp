#include "BtreeCell.h"

#include <algorithm>

namespace {
// SQLite refuses a record header longer than this whatever the payload (its OP_Column check).
constexpr uint64_t kMaxRecordHeader = 98307;
}  // namespace

std::optional<BtreeCell> ReadBtreeCell(std::span<const uint8_t> page, uint8_t type, uint32_t at, uint32_t cellsFrom,
                                       uint32_t usableSize, uint32_t pages) {
    if (at < cellsFrom || at >= usableSize || usableSize > page.size()) return std::nullopt;  // rule K1
    ByteReader r(page.first(usableSize), at);
    BtreeCell cell;
    cell.start = at;
    const bool interior = type == sqlitefmt::kInteriorTable || type == sqlitefmt::kInteriorIndex;
    if (interior) {
        const auto child = r.U32();
        if (!child) return std::nullopt;
        cell.child = *child;
    }
    if (type == sqlitefmt::kInteriorTable) {
        const auto key = r.SqliteVarint();
        if (!key) return std::nullopt;
        cell.key = static_cast<int64_t>(*key);
        cell.end = static_cast<uint32_t>(r.Position());
        return cell;
    }
    const auto payload = r.SqliteVarint();
    if (!payload) return std::nullopt;
    cell.payloadSize = *payload;
    if (type == sqlitefmt::kLeafTable) {
        const auto rowid = r.SqliteVarint();
        if (!rowid) return std::nullopt;
        cell.key = static_cast<int64_t>(*rowid);
    }
    const bool indexPage = type != sqlitefmt::kLeafTable;
    const uint32_t localSize = sqlitefmt::LocalPayloadSize(*payload, usableSize, indexPage);
    const auto local = r.Take(localSize);
    if (!local) return std::nullopt;  // rule K1
    cell.local = *local;
    if (localSize < *payload) {
        const auto overflow = r.U32();
        if (!overflow || *overflow < 2 || *overflow > pages) return std::nullopt;  // rules K1, K2
        cell.overflow = *overflow;
    }
    cell.end = static_cast<uint32_t>(r.Position());
    return cell;
}

BtreeCellCount CountBtreeCells(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t usableSize) {
    const uint32_t pointers = BtreeHeaderOffset(pageNo) + sqlitefmt::BtreeHeaderSize(type);
    BtreeCellCount count;
    count.written = ByteReader(page, BtreeHeaderOffset(pageNo) + 3).U16().value_or(0);
    const uint32_t room = pointers < usableSize ? (usableSize - pointers) / 2 : 0;
    count.kept = std::min(count.written, room);
    return count;
}

std::optional<RecordShape> ReadRecordShape(std::span<const uint8_t> bytes, uint64_t payloadSize) {
    ByteReader r(bytes);
    const auto headerSize = r.SqliteVarint();
    // Rule K3: the header holds its own length and lies within the payload and the bytes given.
    if (!headerSize || *headerSize < r.Position() || *headerSize > payloadSize || *headerSize > kMaxRecordHeader ||
        *headerSize > bytes.size())
        return std::nullopt;
    RecordShape shape;
    shape.headerSize = static_cast<uint32_t>(*headerSize);
    ByteReader types(bytes.first(shape.headerSize), r.Position());
    uint64_t body = 0;
    while (!types.AtEnd()) {  // rule K4
        // Most serial types take one byte: looked up; the others are read as varints.
        const size_t at = types.Position();
        uint64_t size = 0;
        const uint8_t first = *types.U8();
        if (first < 0x80) {
            const sqlitefmt::OneByteSerialType type = sqlitefmt::kOneByteSerialTypes[first];
            if (type.reserved) return std::nullopt;
            size = type.size;
        } else {
            types.Seek(at);
            const auto wide = types.SqliteVarint();
            const auto info = wide ? sqlitefmt::SerialTypeKind(*wide) : std::nullopt;
            if (!info) return std::nullopt;
            size = info->size;
        }
        if (shape.columns == 0) shape.firstIsNull = first == 0;
        body += size;
        if (body > payloadSize) return std::nullopt;
        ++shape.columns;
    }
    if (shape.headerSize + body != payloadSize) return std::nullopt;
    return shape;
}

std::optional<uint32_t> SpilledRecordHeader(std::span<const uint8_t> bytes, uint64_t payloadSize) {
    // Most headers are one byte long (fewer than 128 bytes of serial types) and never spill.
    if (!bytes.empty() && bytes[0] < 0x80 && bytes[0] <= bytes.size()) return std::nullopt;
    const auto headerSize = ByteReader(bytes).SqliteVarint();
    if (!headerSize || *headerSize <= bytes.size() || *headerSize > payloadSize || *headerSize > kMaxRecordHeader)
        return std::nullopt;
    return static_cast<uint32_t>(*headerSize);
}

uint64_t OverflowPageCount(uint64_t payloadSize, uint64_t localSize, uint32_t usableSize) {
    if (payloadSize <= localSize || usableSize <= 4) return 0;
    const uint64_t perPage = usableSize - 4;
    return (payloadSize - localSize + perPage - 1) / perPage;
}
