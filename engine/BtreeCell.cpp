#include "BtreeCell.h"

#include "FreeBlocks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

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

namespace {

// Rule K6: the byte ranges of a page that its counted cells and its free blocks hold, sorted by
// their start, and the key of its last counted cell that reads (table pages).
class TakenBytes {
public:
    TakenBytes(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t count, uint32_t usableSize,
               uint32_t pages, const std::vector<FreeBlock>& blocks) {
        const uint32_t pointers = BtreeHeaderOffset(pageNo) + sqlitefmt::BtreeHeaderSize(type);
        ForEachBtreeCell(page, pageNo, type, count, usableSize, pages, [&](const std::optional<BtreeCell>& cell) {
            if (cell) {
                m_ranges.emplace_back(cell->start, cell->end);
                m_lowest = std::min(m_lowest, cell->start);
                m_lastKey = cell->key;
            }
            return true;
        });
        // A pointer whose cell does not read still names its first byte.
        ByteReader r(page, pointers);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = r.U16().value_or(0);
            m_ranges.emplace_back(at, at + 1);
            m_lowest = std::min(m_lowest, at);
        }
        for (const FreeBlock& block : blocks) m_ranges.emplace_back(block.start, block.start + block.size);
        std::sort(m_ranges.begin(), m_ranges.end());
        for (const CellRange& range : m_ranges)
            m_reach.push_back(m_reach.empty() ? range.second : std::max(m_reach.back(), range.second));
    }

    // Whether [start, end) overlaps no range; if so it is taken. Logarithmic steps: the ranges
    // above may overlap each other (a damaged page), the cells taken here never do.
    bool TakeIfFree(uint32_t start, uint32_t end) {
        // Of the ranges that start before `end`, one overlaps when the furthest reach passes `start`.
        const auto before = std::lower_bound(m_ranges.begin(), m_ranges.end(), CellRange{end, 0});
        if (before != m_ranges.begin() && m_reach[size_t(before - m_ranges.begin()) - 1] > start) return false;
        const auto next = m_taken.lower_bound(start);
        if (next != m_taken.end() && next->first < end) return false;
        if (next != m_taken.begin() && std::prev(next)->second > start) return false;
        m_taken.emplace(start, end);
        return true;
    }

    uint32_t Lowest() const { return m_lowest; }
    const std::optional<int64_t>& LastKey() const { return m_lastKey; }

private:
    CellRanges m_ranges;                     // by their start
    std::vector<uint32_t> m_reach;           // the furthest end of the ranges up to each
    std::map<uint32_t, uint32_t> m_taken;    // the cells taken past the count: start -> end
    uint32_t m_lowest = UINT32_MAX;  // the lowest offset a counted pointer names
    std::optional<int64_t> m_lastKey;
};

// Rule K6: whether the cell's record header, when it lies on the page, reads.
bool RecordReads(const BtreeCell& cell, uint8_t type) {
    if (type == sqlitefmt::kInteriorTable) return true;
    if (SpilledRecordHeader(cell.local, cell.payloadSize)) return true;  // read with its chain, as every cell's
    return ReadRecordShape(cell.local, cell.payloadSize).has_value();
}

}  // namespace

BtreeCellCount CountStandingCells(std::span<const uint8_t> page, uint32_t pageNo, uint8_t type, uint32_t usableSize,
                                  uint32_t pages) {
    BtreeCellCount count = CountBtreeCells(page, pageNo, type, usableSize);
    if (count.kept != count.written || usableSize > page.size()) return count;
    const uint32_t header = BtreeHeaderOffset(pageNo);
    const uint32_t pointers = header + sqlitefmt::BtreeHeaderSize(type);
    const uint32_t written = ByteReader(page, header + 5).U16().value_or(0);
    const uint32_t content = written == 0 ? 65536 : written;
    const uint32_t first = pointers + 2 * count.kept;
    if (content > usableSize || uint64_t{first} + 2 > content) return count;
    // Most pages: the slot past the count holds zeros, or a pointer that leads below the content
    // area, to a counted cell (the last pointer, which a delete leaves behind as it shifts the
    // array down) or into a free block (a cell freed since).
    const uint32_t next = ByteReader(page, first).U16().value_or(0);
    if (next < content || next >= usableSize) return count;
    ByteReader counted(page, pointers);
    for (uint32_t i = 0; i < count.kept; ++i)
        if (counted.U16().value_or(0) == next) return count;
    std::vector<FreeBlock> blocks;
    ReadFreeBlockChain(page, pageNo, usableSize, blocks);
    if (std::any_of(blocks.begin(), blocks.end(), [&](const FreeBlock& b) { return next >= b.start && next < b.start + b.size; }))
        return count;
    TakenBytes taken(page, pageNo, type, count.kept, usableSize, pages, blocks);
    std::optional<int64_t> lastKey = taken.LastKey();
    const bool table = type == sqlitefmt::kLeafTable || type == sqlitefmt::kInteriorTable;
    const bool interior = sqlitefmt::IsInteriorPage(type);
    for (uint32_t slot = first; uint64_t{slot} + 2 <= std::min(content, taken.Lowest()); slot += 2) {
        const uint32_t at = ByteReader(page, slot).U16().value_or(0);
        if (at < content) break;
        const auto cell = ReadBtreeCell(page, type, at, content, usableSize, pages);
        if (!cell || (interior && (cell->child < 1 || cell->child > pages)) || (table && lastKey && cell->key <= *lastKey) ||
            !RecordReads(*cell, type) || !taken.TakeIfFree(cell->start, cell->end))
            break;
        lastKey = cell->key;
        ++count.past;
    }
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
