// Short freed rows whose first serial type SQLite overwrote, carved at the free-block starts of
// a page (CCommonInterFace).
//
// A freed cell loses its first 4 bytes to the free-block header. When the payload length, the
// rowid and the header length take one byte each (a payload and a rowid below 128), the 4th
// byte is the first column's serial type, so the carver's usual start finds nothing to read.
// In a table whose first column is its INTEGER PRIMARY KEY that byte is the key's NULL, which
// is never read; only other tables need this. Rules of a reconstruction at free-block start s
// with free space up to `limit`:
//   S1 only at the starts of the page's free-block chain, at the free-block headers kept
//      inside it by cells freed earlier and joined to it (FreeBlocks rules F1 to F4), and at the
//      headers of cells freed outside the chain that tile the page's unallocated gap up to its
//      end (rules F5, F6; `limit` is then the gap's end). The header is the clue: no other
//      offset of the gap is tried.
//   S2 the first serial type was one byte at s + 3 (the other types follow from s + 4), or two
//      bytes of which the second survives at s + 4 (a text or blob of 58 to 121 bytes; the
//      others follow from s + 5). The other types are read as the carver reads them (rule C1).
//   S3 the first type is tried among those whose kind the parser accepts for the first column
//      (AcceptsKind) and that the column's declared type allows, in a fixed order.
//   S4 payload and header stay below 128 bytes (else the prefix would not fit 3 bytes), and the
//      cell (2 prefix bytes + payload) ends exactly at `limit` (the block held this one cell) or
//      where a cell freed earlier keeps its free-block header; a cell that runs past `limit`
//      was not this one.
//   S5 the parser's AcceptColumn judges every value (rule C5), and the first type that passes
//      is the one reported; the rowid, overwritten, is unknown (0).
//   S6 a cell at a block's start that kept its serial types (a longer prefix) is left to the
//      usual scan; its end is only found (serial types from s + 4 to s + 14, the header length
//      byte matching where it survives, the end as in S4) to reach the cells after it.
//   S7 neighbouring cells that SQLite frees at once (a rebalance moving them to another page)
//      become one block with one header: the cells after the first keep their whole prefix.
//      Such a cell (payload length, rowid, header length and exactly the table's number of
//      serial types, its payload whole on the page and header + body equal to it) may follow a
//      rebuilt one; where cells of S4 may end, so may it, and the next block cell follows it.
//      It is left to the usual scan, which reads its serial types.
#include "CCommonInterFace.h"

#include "ByteReader.h"
#include "ColumnAffinity.h"
#include "FreeBlocks.h"
#include "RecordRowid.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaxCellsPerBlock = 256;  // free space of a 64 KiB page holds no more cells of 4+ bytes than this
}  // namespace

void CCommonInterFace::BuildLostTypeOrder() {
    m_lostTypes.clear();
    if (KeyColumns() != 0 || nColumnCount < 2 || lstColumns.empty()) return;
    const ColumnAffinity affinity = AffinityOfDeclaredType(lstColumns[0].szType);
    m_firstAffinity = affinity;
    // The small constants first (a version or flag column), then integers by width, NULL, texts and blobs by length.
    std::vector<uint8_t> order = {9, 8, 1, 2, 3, 4, 5, 6, 7, 0};
    for (uint8_t t = 13; t < 128; t += 2) order.push_back(t);
    for (uint8_t t = 12; t < 128; t += 2) order.push_back(t);
    for (uint8_t t : order) {
        const uint32_t kind = sqlitefmt::kOneByteSerialTypes[t].kind;
        if (FirstColumnTakes(kind, affinity)) m_lostTypes.push_back(t);
    }
}

bool CCommonInterFace::FirstColumnTakes(uint32_t kind, ColumnAffinity affinity) const {
    const bool masked = !m_kindMasks.empty() && !(m_kindMasks[0] & 1u << kind);
    return !masked && KindFitsAffinity(affinity, kind);  // rule S3
}

const CellRanges* CCommonInterFace::CarveFreeBlockStarts(uint32_t page, const CellRanges* live) {
    m_freeBlockHeaders.clear();
    if (m_lostTypes.empty() || !CandidateBuffersReady()) return live;
    CarveFreeBlocks(page);
    if (m_freeBlockHeaders.empty()) return live;
    // The gap lies below the chain's blocks; only a damaged page header puts them out of order.
    if (!std::is_sorted(m_freeBlockHeaders.begin(), m_freeBlockHeaders.end()))
        std::sort(m_freeBlockHeaders.begin(), m_freeBlockHeaders.end());
    m_liveAndHeaders.clear();
    if (live) m_liveAndHeaders.assign(live->begin(), live->end());
    const auto middle = static_cast<std::ptrdiff_t>(m_liveAndHeaders.size());
    for (uint32_t h : m_freeBlockHeaders) m_liveAndHeaders.emplace_back(h, h + 4);
    // Both lists ascend, so one merge sorts them; ScanPage's walk of the ranges needs no more
    // (it passes over overlapping ranges as over one).
    std::inplace_merge(m_liveAndHeaders.begin(), m_liveAndHeaders.begin() + middle, m_liveAndHeaders.end());
    return &m_liveAndHeaders;
}

void CCommonInterFace::CarveFreeBlocks(uint32_t page) {
    CarveUnallocatedGap(page);
    ReadFreeBlocks(pPageBuf, page, m_usableSize, m_freeBlocks);
    for (const FreeBlock& block : m_freeBlocks) {  // rule S1
        const uint32_t limit = block.start + block.size;
        uint32_t at = block.start;
        bool header = true;  // the block's start; after it, a kept header or a whole cell (rules S4, S7)
        for (uint32_t n = 0; n < kMaxCellsPerBlock && !IsStopped(); ++n) {
            uint32_t end = 0;
            if (header) {
                m_freeBlockHeaders.push_back(at);
                end = ReconstructAt(page, at, limit);
                if (end == 0) end = IntactCellEnd(at, limit);
            } else {
                end = WholeCellEnd(at, limit);
            }
            if (end == 0 || end >= limit || !CandidateBuffersReady()) break;
            at = end;
            header = KeptFreeBlockAt(pPageBuf, at, limit, m_usableSize).has_value();
        }
        if (!CandidateBuffersReady()) return;
    }
}

void CCommonInterFace::CarveUnallocatedGap(uint32_t page) {
    const auto gap = UnallocatedGap(pPageBuf, page, m_usableSize);
    if (!gap) return;
    TiledFreeBlockHeaders(pPageBuf, *gap, m_usableSize, m_gapHeaders);
    const uint32_t limit = gap->start + gap->size;
    for (uint32_t at : m_gapHeaders) {  // rule S1
        if (IsStopped() || !CandidateBuffersReady()) return;
        // A header that a freed cell confirms is passed over by the scan, as a chain's are.
        if (ReconstructAt(page, at, limit) != 0 || IntactCellEnd(at, limit) != 0) m_freeBlockHeaders.push_back(at);
    }
}

bool CCommonInterFace::FreedCellEndsAt(uint32_t end, uint32_t limit) const {
    for (uint32_t n = 0; n < kMaxCellsPerBlock; ++n) {
        if (end == limit || KeptFreeBlockAt(pPageBuf, end, limit, m_usableSize)) return true;  // rule S4
        end = WholeCellEnd(end, limit);  // rule S7
        if (end == 0) return false;
    }
    return false;
}

uint32_t CCommonInterFace::WholeCellEnd(uint32_t at, uint32_t limit) const {
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(pPageBuf).first(std::min<size_t>(limit, pPageBuf.size()));
    ByteReader r(bytes, at);
    const auto payload = r.SqliteVarint();
    if (!payload || !r.SqliteVarint() || *payload > bytes.size()) return 0;  // rowid
    const size_t record = r.Position();
    const auto headerLength = r.SqliteVarint();
    if (!headerLength || record + *payload > bytes.size() ||
        sqlitefmt::LocalPayloadSize(*payload, m_usableSize, false) < *payload) {
        return 0;
    }
    uint64_t header = r.Position() - record, body = 0;
    for (int32_t i = 0; i < nColumnCount; ++i) {
        const auto type = sqlitefmt::ReadSerialType(bytes, record + header);
        if (!type.length || !type.info) return 0;
        header += type.length;
        body += type.info->size;
    }
    if (header != *headerLength || header + body != *payload) return 0;  // rule S7
    return static_cast<uint32_t>(record + *payload);
}

uint32_t CCommonInterFace::IntactCellEnd(uint32_t start, uint32_t limit) const {
    const std::span<const uint8_t> bytes(pPageBuf);
    constexpr uint32_t kLongestPrefix = 3 + 9 + 2;  // payload length, rowid and header length varints
    for (uint32_t at = start + 4; at <= start + kLongestPrefix && at < limit; ++at) {  // rule S6
        uint64_t header = 0, body = 0;
        bool readable = true;
        for (int32_t i = 0; i < nColumnCount && readable; ++i) {
            const auto type = sqlitefmt::ReadSerialType(bytes, at + header);
            readable = type.length && type.info && at + header + type.length <= limit;
            if (!readable) break;
            header += type.length;
            body += type.info->size;
        }
        const uint64_t end = at + header + body;
        if (!readable || end > limit) continue;
        // The header length byte just before the types survives when it lies past the 4 bytes.
        const auto headerLength = ByteReader(bytes, at - 1).U8();
        if (at > start + 4 && headerLength != HeaderLengthVarintSize(header) + header) continue;
        if (FreedCellEndsAt(static_cast<uint32_t>(end), limit)) return static_cast<uint32_t>(end);
    }
    return 0;
}

uint32_t CCommonInterFace::ReconstructAt(uint32_t page, uint32_t start, uint32_t limit) {
    const std::span<const uint8_t> bytes(pPageBuf);
    if (limit > m_usableSize || limit > bytes.size() || uint64_t{start} + 5 > limit) return 0;
    const ColumnAffinity affinity = m_firstAffinity;
    for (uint32_t typeBytes = 1; typeBytes <= 2; ++typeBytes) {  // rule S2
        const uint32_t restAt = start + 3 + typeBytes;
        uint64_t header = 0, body = 0;  // of the columns after the first
        bool readable = true;
        for (int32_t i = 1; i < nColumnCount && readable; ++i) {
            const auto type = sqlitefmt::ReadSerialType(bytes, restAt + header);
            readable = type.length && type.info;  // rule C1
            if (!readable) break;
            pColumnKinds[i] = type.info->kind;
            pColumnSizes[i] = type.info->size;
            header += type.length;
            body += type.info->size;
            readable = restAt + header + body <= limit && (m_kindMasks.empty() || m_kindMasks[i] & 1u << type.info->kind);
        }
        if (!readable) continue;
        // The one two-byte type whose second byte survives: its first byte was 0x81.
        const uint8_t low = *ByteReader(bytes, start + 4).U8();
        const uint32_t wide = 0x80u | low;
        if (typeBytes == 2 && (low >= 0x80 || !FirstColumnTakes(sqlitefmt::SerialTypeKind(wide)->kind, affinity))) continue;
        const size_t tries = typeBytes == 1 ? m_lostTypes.size() : 1;
        for (size_t k = 0; k < tries; ++k) {
            const auto info = sqlitefmt::SerialTypeKind(typeBytes == 1 ? m_lostTypes[k] : wide);
            if (!info) continue;
            const uint64_t recordHeader = 1 + typeBytes + header;
            const uint64_t payload = recordHeader + info->size + body;
            if (recordHeader >= 0x80 || payload >= 0x80) continue;  // rule S4
            const uint64_t end = uint64_t{start} + 2 + payload;
            if (end > limit || !FreedCellEndsAt(static_cast<uint32_t>(end), limit)) continue;  // rule S4
            pColumnKinds[0] = info->kind;
            pColumnSizes[0] = info->size;
            if (!DecodeRecord(page, bytes.subspan(start + 2 + recordHeader, info->size + body), false)) continue;
            Deliver(0);  // rule S5
            return static_cast<uint32_t>(end);
        }
    }
    return 0;
}
