// What the file witnesses of a damaged rowid table's rows, read again from the pages its walk
// and its indexes' walks took, for LostLeaves.cpp to judge the rows no walk read as its own:
// the keys of the rows its reached leaves hold (with the misplaced cells among them, rule S3),
// and the rowids an index of it names. Runs only on a damaged database.
//
// Index cell (leaf and interior pages alike): its payload is a record whose last column, in an
// index of a rowid table, is the rowid of the row the entry names:
//   header length varint | serial type varint per column | body (the columns' values in order)
#include <algorithm>

#include "BtreeCell.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "PageSurvey.h"

namespace {

using sqlitefmt::kInteriorIndex;
using sqlitefmt::kLeafIndex;
using sqlitefmt::kLeafTable;

// The last column of the record, when it is an integer (serial types 1 to 6, 8 and 9).
std::optional<int64_t> LastInteger(std::span<const uint8_t> payload) {
    const auto shape = ReadRecordShape(payload, payload.size());
    if (!shape || shape->columns == 0) return std::nullopt;
    ByteReader header(payload.first(shape->headerSize));
    header.SqliteVarint();  // the header's own length
    uint64_t body = shape->headerSize;
    std::optional<sqlitefmt::SerialTypeInfo> last;
    for (uint32_t c = 0; c < shape->columns; ++c) {
        const sqlitefmt::SerialTypeAt type =
            sqlitefmt::ReadSerialType(payload.first(shape->headerSize), header.Position());
        if (!type.info || !header.Skip(type.length)) return std::nullopt;
        if (c + 1 < shape->columns) body += type.info->size;
        last = type.info;
    }
    switch (last->kind) {
        case sqlitefmt::kKindZero:
            return 0;
        case sqlitefmt::kKindOne:
            return 1;
        case sqlitefmt::kKindInt8:
        case sqlitefmt::kKindInt16:
        case sqlitefmt::kKindInt24:
        case sqlitefmt::kKindInt32:
        case sqlitefmt::kKindInt48:
        case sqlitefmt::kKindInt64:
            return ByteReader(payload, body).IntBE(last->size);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<RowsRead> PageSurvey::KeysRead(size_t table) {
    RowsRead rows;
    std::vector<uint8_t>& buffer = m_buffers[0];
    for (const SurveyLeaf& leaf : m_surveyed[table].leaves) {
        if (Stopped() || !ReadPage(leaf.page, buffer)) return std::nullopt;
        auto passed = leaf.passedOver.begin();
        auto misplaced = leaf.misplaced.begin();
        uint16_t next = 0;  // the pointer index of the next cell (one that breaks a rule has none of its own)
        ForEachStandingCell(
            buffer, leaf.page, kLeafTable, m_usableSize, m_pages, [&](const std::optional<BtreeCell>& cell) {
                const uint16_t at = next++;
                const bool passedOver = passed != leaf.passedOver.end() && *passed == at;
                if (passedOver) ++passed;
                const bool isMisplaced = misplaced != leaf.misplaced.end() && *misplaced == at;
                if (isMisplaced) ++misplaced;
                if (!cell) return true;
                if (isMisplaced)
                    rows.misplaced.push_back({leaf.page, at, cell->key, rows.keys.size()});
                else if (!passedOver)
                    rows.keys.push_back(cell->key);
                return true;
            });
    }
    // The walk holds each leaf's keys to its link's range and rising: they rise over the tree.
    if (!std::is_sorted(rows.keys.begin(), rows.keys.end())) std::sort(rows.keys.begin(), rows.keys.end());
    return rows;
}

const std::optional<std::vector<int64_t>>& PageSurvey::RowidsNamedBy(size_t index) {
    const auto [kept, first] = m_namedBy.try_emplace(index);
    if (!first) return kept->second;
    const SurveyedTree& tree = PagesOf(index);
    std::vector<int64_t> rowids;
    rowids.reserve(tree.leafCells + tree.interiorCells);
    std::vector<uint8_t>& buffer = m_buffers[0];
    const OverflowChain chain = Chain();
    for (const std::vector<uint32_t>* pages : {&tree.interiorPages, &tree.leafPages}) {
        for (uint32_t page : *pages) {
            if (Stopped() || !ReadPage(page, buffer)) return kept->second;
            const uint8_t type = buffer[BtreeHeaderOffset(page)];
            if (type != kLeafIndex && type != kInteriorIndex) return kept->second;
            bool whole = true;
            ForEachStandingCell(buffer, page, type, m_usableSize, m_pages,
                                [&](const std::optional<BtreeCell>& cell) {
                                    std::optional<std::vector<uint8_t>> spilled;
                                    if (cell && cell->overflow)
                                        spilled = chain.Payload(*cell, cell->payloadSize);
                                    const auto rowid = !cell                 ? std::nullopt
                                                       : cell->overflow == 0 ? LastInteger(cell->local)
                                                       : spilled             ? LastInteger(*spilled)
                                                                             : std::nullopt;
                                    if (rowid) rowids.push_back(*rowid);
                                    whole = rowid.has_value();
                                    return whole;
                                });
            if (!whole) return kept->second;
        }
    }
    std::sort(rowids.begin(), rowids.end());
    kept->second = std::move(rowids);
    return kept->second;
}
