// The deleted-record carver of CCommonInterFace: tries every byte offset outside the live cells
// of every page the file holds data in (the pages of a sparse file's holes are zeros: no record)
// as the first serial type of a record of the chosen table.
//
// Table-leaf cell as SQLite writes it (a freed cell loses its first 4 bytes to the free-block
// header: next free block, size; so the carver starts from the serial types):
//   payload length varint | rowid varint | header length varint | serial types | body
//   [| 4-byte first overflow page, when the payload spills]
// Rules of a candidate at `offset` (each rejection names its rule):
//   C1 the stored columns' serial types are read in column order; an unreadable varint or the
//      reserved types 10 and 11 reject. A first column that is the INTEGER PRIMARY KEY is stored
//      as NULL before the offset and is not read; a table with nothing else stores nothing.
//   C2 header and body must fit the page and end before the next live cell: a freed record lies
//      in free space, and one that runs into a live cell was overwritten by it. With overflow
//      following the serial types may announce up to three pages.
//   C3 a payload that SQLite would have spilled to overflow pages (its local-payload rule) is
//      whole only with the chain: without overflow following it is rejected; with it, the local
//      part ends at SQLite's local size and at most 2 overflow pages of usable size - 4 bytes
//      follow. A chain that starts at page 0 or past the file marks the record truncated.
//   C4 a REAL that is NaN, infinite or outside the 64-bit integer range rejects.
//   C5 the parser's AcceptColumn may reject any column.
// ScanPage reports what TryRecordAt reports at every offset outside the live ranges, in offset
// order, with the same AcceptColumn and OnRecordRecovered calls (in a table whose first column
// is not its key, it first reports the short rows rebuilt at free-block starts and passes over
// the free-block headers it met; see CCommonInterFaceFreeBlocks.cpp), but reads less: a
// SerialTypeWindow slides the serial types' sizes along the page, so that C1 and C2 cost a few
// steps per offset; a candidate with a column whose kind the parser declared it never accepts
// (AcceptsKind) is passed over as C5 would reject it; only the rest have their serial types
// copied into pColumnKinds and pColumnSizes and go on to C2 to C5.
// Before the file's pages, ScanTable carves the older page versions kept beside a private copy
// whose log was folded in (CCommonInterFaceOlder.cpp).
// The cells of a damaged database's intact table leaves that no walk read as live rows (the page
// check's given cells) are no candidates: each is read by its cell pointer as the row it is
// (rules W1 to W3), and the page is then carved as above, its records' offsets passed over.
//   W1 a given cell is a row of the bound table when its record holds as many columns as the table
//      declares (fewer, the others NULL, where the check judged it the table's rows: a column
//      added after the row was written), and NULL first where the table's INTEGER PRIMARY KEY is.
//   W2 its payload is read whole, its overflow chain followed (OverflowChain); a chain that breaks
//      leaves the bytes past the page's as zeros and marks the record truncated.
//   W3 AcceptColumn may convert a value but refuses none (a test of bytes carved from free space
//      says nothing of a row the file holds); the record is delivered with its rowid and bWhole.
#include "CCommonInterFace.h"

#include "BtreeCell.h"
#include "ByteReader.h"
#include "CarvedText.h"
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "OverflowChain.h"
#include "RecordRowid.h"
#include "SerialTypeWindow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_set>

namespace {
constexpr uint32_t kMaxOverflowPages = 2;
// A given cell's payload is read up to this size (rule W2); past it the record is truncated.
constexpr uint64_t kMaxWholePayload = 64ull << 20;

// A page of zero bytes (never written, or the tail a damaged or sparse file reads as) holds no
// record: every candidate in it would be a row of NULLs.
bool IsBlankPage(std::span<const uint8_t> page) {
    return page.empty() || (page[0] == 0 && std::memcmp(page.data(), page.data() + 1, page.size() - 1) == 0);
}
}  // namespace

bool CCommonInterFace::ScanTable(const std::string& table) {
    if (!pOwner || IsStopped()) return false;
    nColumnCount = 0;
    lstColumns.clear();
    pPageBuf.clear();
    pColumnKinds.clear();
    pColumnSizes.clear();
    m_kindMasks.clear();
    m_lostTypes.clear();
    szTableName = table;
    nColumnCount = ReadColumns(table);
    if (nColumnCount <= 0) return false;
    if (!BindColumns()) {
        lstColumns.clear();
        return false;
    }
    const std::vector<const OlderPageVersion*> older = OlderVersionsOfBoundTable();
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(std::min<uint64_t>(PagesIn(m_dataRuns) + older.size(), INT32_MAX));
    pColumnKinds.assign(static_cast<size_t>(nColumnCount), 0);
    pColumnSizes.assign(static_cast<size_t>(nColumnCount), 0);
    BuildKindMasks();
    BuildLostTypeOrder();
    const std::unordered_set<uint64_t> keptOut = KeptOutPages();
    ScanOlderVersions(older, keptOut);
    ScanPages(keptOut);
    return true;
}

void CCommonInterFace::BuildKindMasks() {
    m_kindMasks.assign(static_cast<size_t>(nColumnCount), 0);
    for (int32_t i = 0; i < nColumnCount; ++i) {
        for (uint32_t kind = sqlitefmt::kKindRowidAlias; kind <= sqlitefmt::kKindText; ++kind) {
            if (AcceptsKind(i, kind)) m_kindMasks[i] |= static_cast<uint16_t>(1u << kind);
        }
    }
}

std::unordered_set<uint64_t> CCommonInterFace::KeptOutPages() const {
    std::unordered_set<uint64_t> keptOut;
    for (const TableInfo& t : lstTables) keptOut.insert(t.vecLeafPages.begin(), t.vecLeafPages.end());
    return keptOut;
}

void CCommonInterFace::ScanPages(const std::unordered_set<uint64_t>& keptOut) {
    const std::map<uint32_t, GivenCells>* given = m_check && !m_check->givenCells.empty() ? &m_check->givenCells : nullptr;
    const int32_t root = given ? TableRootpage(szTableName) : 0;
    // The pages of the file's holes read as zeros, which hold no record (IsBlankPage).
    ForEachPageIn(m_dataRuns, [&](uint32_t page) {
        if (IsStopped()) return false;
        StepProgress(2);
        if (keptOut.count(page) || !ReadPage(page)) return true;
        const auto cells = given ? given->find(page) : std::map<uint32_t, GivenCells>::const_iterator();
        if (given && cells != given->end())
            ScanGivenPage(page, cells->second, root > 0 ? uint32_t(root) : 0);
        else
            ScanPage(page, mapLiveCells.count(page) > 0);
        return true;
    });
}

void CCommonInterFace::ScanGivenPage(uint32_t page, const GivenCells& given, uint32_t root) {
    const uint32_t keyColumns = KeyColumns();
    if (!pOwner || !CandidateBuffersReady() || keyColumns >= static_cast<uint32_t>(nColumnCount)) return;
    // The parser may read pages while it takes a row: the cells are read from a copy of the page.
    const std::vector<uint8_t> image = pPageBuf;
    const bool judged = root != 0 && root == given.root;
    // Rule W1 over the page: a record of more columns than the table's, or of fewer where the page
    // was not judged its rows, or without the key's NULL, makes it another table's page, carved as
    // any page is.
    bool fits = true;
    std::vector<BtreeCell> cells;
    ForEachStandingCell(image, page, sqlitefmt::kLeafTable, m_usableSize, nPageCount,
                        [&](const std::optional<BtreeCell>& cell) {
                            if (!cell) return true;
                            if (const auto shape = ReadRecordShape(cell->local, cell->payloadSize))
                                fits = shape->columns <= uint32_t(nColumnCount) &&
                                       (judged || shape->columns == uint32_t(nColumnCount)) &&
                                       (!keyColumns || shape->firstIsNull);
                            if (fits && (given.cells.empty() || std::binary_search(given.cells.begin(), given.cells.end(),
                                                                                   cell->pointer)))
                                cells.push_back(*cell);
                            return fits;
                        });
    if (!fits) {
        ScanPage(page, mapLiveCells.count(page) > 0);
        return;
    }
    m_givenStarts.clear();
    for (const BtreeCell& cell : cells) {
        if (IsStopped() || !CandidateBuffersReady()) break;
        GiveWholeCell(page, cell, keyColumns, judged);
        // Where a carve of the page would meet the cell's record: after its payload length, rowid
        // and header length, and the key's NULL.
        ByteReader at(image, cell.start);
        if (at.SqliteVarint() && at.SqliteVarint() && at.SqliteVarint())
            m_givenStarts.push_back(uint32_t(at.Position()) + keyColumns);
    }
    // The page carved as it is carved without the check (its free space, and its bytes where it is
    // no b-tree's page), but for the records of the cells given.
    std::sort(m_givenStarts.begin(), m_givenStarts.end());
    pPageBuf = image;
    ScanPage(page, mapLiveCells.count(page) > 0);
    m_givenStarts.clear();
}

void CCommonInterFace::GiveWholeCell(uint32_t page, const BtreeCell& cell, uint32_t keyColumns, bool judged) {
    // Rule W2: the payload, its chain followed.
    std::vector<uint8_t> payload(cell.local.begin(), cell.local.end());
    bool truncated = false;
    if (cell.overflow) {
        const OverflowChain chain(pFile, nPageSize, m_usableSize, nPageCount, m_stop);
        if (auto whole = chain.Payload(cell, kMaxWholePayload)) {
            payload = std::move(*whole);
        } else {
            payload.resize(size_t(std::min(cell.payloadSize, kMaxWholePayload)), 0);
            truncated = true;
        }
    }
    // Rule W1 on the record's header: its length, then one serial type per column.
    ByteReader header(payload);
    const auto headerLength = header.SqliteVarint();
    if (!headerLength || *headerLength > payload.size()) return;
    const std::span<const uint8_t> types = std::span<const uint8_t>(payload).first(size_t(*headerLength));
    size_t at = header.Position();
    uint64_t body = 0;
    int32_t column = 0;
    for (; at < types.size() && column < nColumnCount; ++column) {
        const auto type = sqlitefmt::ReadSerialType(types, at);
        if (!type.length || !type.info) return;
        pColumnKinds[size_t(column)] = type.info->kind;
        pColumnSizes[size_t(column)] = type.info->size;
        body += type.info->size;
        at += type.length;
    }
    if (at != types.size() || *headerLength + body > payload.size() || (column < nColumnCount && !judged) ||
        (keyColumns && (column == 0 || pColumnKinds[0] != sqlitefmt::kKindNull)))
        return;
    for (int32_t rest = column; rest < nColumnCount; ++rest) {  // columns added after the row: NULL
        pColumnKinds[size_t(rest)] = sqlitefmt::kKindNull;
        pColumnSizes[size_t(rest)] = 0;
    }
    MarkKeyColumn(keyColumns);
    const auto values = std::span<const uint8_t>(payload).subspan(size_t(*headerLength), size_t(body));
    if (!DecodeRecord(page, values, truncated, true)) return;
    m_record.bWhole = 1;  // rule W3
    Deliver(cell.key);
}

void CCommonInterFace::ScanPage(uint32_t page, bool skipLive) {
    const CellRanges* ranges = nullptr;
    if (skipLive) {
        auto it = mapLiveCells.find(page);
        if (it != mapLiveCells.end()) ranges = &it->second;
    }
    ScanPageWithin(page, ranges);
}

void CCommonInterFace::ScanPageWithin(uint32_t page, const CellRanges* ranges) {
    if (!pOwner || !CandidateBuffersReady()) return;  // TryRecordWithin would answer -1
    if (IsBlankPage(pPageBuf)) return;
    const uint32_t keyColumns = KeyColumns();
    if (keyColumns >= static_cast<uint32_t>(nColumnCount)) return;  // it would answer 0: nothing stored
    // Live ranges are sorted and disjoint and offsets only grow, so one cursor walks them once.
    // `next` ends on the first range that starts after the offset: its start ends the candidate.
    size_t next = 0;
    auto skip = [&](uint32_t offset) {
        while (ranges && next < ranges->size()) {
            const auto [start, stop] = (*ranges)[next];
            if (start > offset) break;
            if (offset < stop) offset = stop;
            ++next;
        }
        return offset;
    };
    // Rules C1 and C2 need only the sizes of the serial types, which the window gives without
    // reading them again for every offset; only the offsets that pass read them one by one.
    const uint32_t stored = static_cast<uint32_t>(nColumnCount) - keyColumns;
    // Kinds the parser refuses (AcceptsKind) reject a candidate before anything is decoded.
    const bool masked = m_kindMasks.size() == static_cast<size_t>(nColumnCount);
    if (masked && keyColumns && !(m_kindMasks[0] & 1u << sqlitefmt::kKindRowidAlias)) return;
    const std::span<const uint16_t> storedMasks =
        masked ? std::span<const uint16_t>(m_kindMasks).subspan(keyColumns) : std::span<const uint16_t>();
    // Short freed rows whose first serial type lies in the free-block header, before the rest.
    // The free-block headers met on the way hold no record: they are passed over as live cells
    // are (and, like them, end a candidate before them, which a freed record never runs into).
    if (!keyColumns && bCarveFreeBlockStarts) {
        ranges = CarveFreeBlockStarts(page, ranges);
        if (!CandidateBuffersReady()) return;
    }
    std::span<uint32_t> storedKinds;
    std::span<uint64_t> storedSizes;
    auto prepare = [&] {  // again whenever the parser ran: it may have read pages meanwhile
        m_window.Reset(pPageBuf, stored);
        storedKinds = std::span(pColumnKinds).subspan(keyColumns, stored);
        storedSizes = std::span(pColumnSizes).subspan(keyColumns, stored);
    };
    prepare();
    // The records of the cells ScanGivenPage gave are passed over (none on every other page).
    const auto given = [this](uint32_t offset) {
        return !m_givenStarts.empty() && std::binary_search(m_givenStarts.begin(), m_givenStarts.end(), offset);
    };
    uint32_t offset = skip(0);
    while (!IsStopped()) {
        if (uint64_t{offset} + static_cast<uint32_t>(nColumnCount) > nPageSize) break;  // TryRecordWithin: 0
        const uint32_t end = ranges && next < ranges->size() ? (*ranges)[next].first : nPageSize;
        const auto sizes = m_window.At(offset);
        if (sizes && offset + sizes->header + sizes->body <= CandidateLimit(end) && m_window.KindsAllowed(storedMasks) &&
            !given(offset)) {
            MarkKeyColumn(keyColumns);
            if (!m_window.CopyTypes(storedKinds, storedSizes)) ReadSerialTypes(offset, CandidateLimit(end), keyColumns);
            const uint64_t recovered = m_recovered;
            DecodeCandidate(page, offset, end, sizes->header, sizes->body, keyColumns);
            if (!CandidateBuffersReady()) break;  // as TryRecordWithin would find at the next offset
            // AcceptColumn only judges values; OnRecordRecovered may do more.
            if (m_recovered != recovered) prepare();
        }
        offset = skip(offset + 1);
    }
}

bool CCommonInterFace::CandidateBuffersReady() const {
    return pPageBuf.size() == nPageSize && nColumnCount > 0 &&
           pColumnKinds.size() >= static_cast<size_t>(nColumnCount) &&
           pColumnSizes.size() >= static_cast<size_t>(nColumnCount);
}

uint32_t CCommonInterFace::KeyColumns() const {
    return lstColumns.empty() ? 0 : (lstColumns[0].bRowidAlias ? 1 : 0);
}

void CCommonInterFace::MarkKeyColumn(uint32_t keyColumns) {
    if (!keyColumns) return;
    pColumnKinds[0] = sqlitefmt::kKindRowidAlias;
    pColumnSizes[0] = 0;
}

uint64_t CCommonInterFace::CandidateLimit(uint32_t end) const {
    return bReadOverflow ? 3ull * nPageSize : end;  // rule C2
}

int CCommonInterFace::TryRecordAt(uint32_t page, uint32_t offset) {
    uint32_t end = nPageSize;
    auto it = mapLiveCells.find(page);
    if (it != mapLiveCells.end()) {
        for (const auto& [start, stop] : it->second) {
            if (start > offset) {
                end = start;
                break;
            }
        }
    }
    return TryRecordWithin(page, offset, end);
}

int CCommonInterFace::TryRecordWithin(uint32_t page, uint32_t offset, uint32_t end) {
    if (!pOwner || !CandidateBuffersReady()) return -1;
    if (uint64_t{offset} + static_cast<uint32_t>(nColumnCount) > nPageSize) return 0;
    const uint32_t keyColumns = KeyColumns();
    if (keyColumns >= static_cast<uint32_t>(nColumnCount)) return 0;  // rule C1: nothing stored
    const auto sizes = ReadSerialTypes(offset, CandidateLimit(end), keyColumns);
    if (sizes) DecodeCandidate(page, offset, end, sizes->header, sizes->body, keyColumns);
    return 1;
}

std::optional<SerialTypeWindow::Sizes> CCommonInterFace::ReadSerialTypes(uint32_t offset, uint64_t limit,
                                                                         uint32_t keyColumns) {
    const std::span<const uint8_t> pageBytes(pPageBuf);
    SerialTypeWindow::Sizes sizes;
    MarkKeyColumn(keyColumns);
    for (int32_t i = static_cast<int32_t>(keyColumns); i < nColumnCount; ++i) {
        const auto type = sqlitefmt::ReadSerialType(pageBytes, offset + sizes.header);
        if (!type.length || !type.info) return std::nullopt;  // rule C1
        pColumnKinds[i] = type.info->kind;
        pColumnSizes[i] = type.info->size;
        sizes.header += type.length;
        sizes.body += type.info->size;
        if (offset + sizes.header + sizes.body > limit) return std::nullopt;  // rule C2
    }
    return sizes;
}

void CCommonInterFace::DecodeCandidate(uint32_t page, uint32_t offset, uint32_t end, uint64_t headerBytes,
                                       uint64_t bodyBytes, uint32_t keyColumns) {
    const std::span<const uint8_t> pageBytes(pPageBuf);
    const uint64_t header = headerBytes + keyColumns + HeaderLengthVarintSize(headerBytes + keyColumns);
    const uint64_t payload = header + bodyBytes;
    if (sqlitefmt::LocalPayloadSize(payload, m_usableSize, false) >= payload) {
        if (offset + headerBytes + bodyBytes > end) return;  // rule C2
        if (!DecodeRecord(page, pageBytes.subspan(offset + headerBytes, bodyBytes), false)) return;
    } else {
        if (!bReadOverflow) return;  // rule C3
        if (!DecodeSpilled(page, offset, end, headerBytes, bodyBytes, keyColumns)) return;
    }
    Deliver(EstablishRowid(pageBytes, offset, headerBytes, bodyBytes, keyColumns));
}

bool CCommonInterFace::DecodeSpilled(uint32_t page, uint32_t offset, uint32_t end, uint64_t serialTypeBytes,
                                     uint64_t bodyBytes, uint32_t keyColumns) {
    const uint64_t rest = serialTypeBytes + keyColumns;
    const uint32_t hlv = HeaderLengthVarintSize(rest);
    const uint64_t header = rest + hlv;
    const uint64_t payload = header + bodyBytes;
    if (offset < keyColumns + hlv) return false;
    const uint64_t payloadStart = offset - keyColumns - hlv;
    const uint32_t local = sqlitefmt::LocalPayloadSize(payload, m_usableSize, false);
    const uint64_t localEnd = payloadStart + local;
    if (local < header || localEnd + 4 > std::min(end, m_usableSize)) return false;  // rules C2, C3
    const uint32_t perPage = m_usableSize - 4;
    const uint64_t pages = (payload - local + perPage - 1) / perPage;
    if (pages > kMaxOverflowPages) return false;  // rule C3

    const std::span<const uint8_t> pageBytes(pPageBuf);
    ByteReader r(pageBytes, static_cast<size_t>(localEnd));
    const uint32_t first = *r.U32();
    const auto localBody = pageBytes.subspan(offset + serialTypeBytes, localEnd - offset - serialTypeBytes);
    bool truncated = false;
    if (first == 0 || first > nPageCount) {  // rule C3: chain gone
        pOverflowBuf.assign(3ull * nPageSize, 0);
        std::copy(localBody.begin(), localBody.end(), pOverflowBuf.begin());
        truncated = true;
    } else if (!ReadOverflow(first, static_cast<uint32_t>(pages), localBody)) {
        return false;
    }
    return DecodeRecord(page, std::span<const uint8_t>(pOverflowBuf).first(bodyBytes), truncated);
}

bool CCommonInterFace::ReadOverflow(uint32_t first, uint32_t pages, std::span<const uint8_t> local) {
    if (local.empty() || pages < 1 || pages > kMaxOverflowPages || nPageSize == 0 || local.size() >= nPageSize) {
        return false;
    }
    pOverflowBuf.assign(3ull * nPageSize, 0);
    std::copy(local.begin(), local.end(), pOverflowBuf.begin());
    const uint32_t perPage = m_usableSize - 4;
    size_t at = local.size();
    uint32_t page = first;
    for (uint32_t i = 0; i < pages; ++i) {
        if (page == 0 || page > nPageCount) return false;
        uint8_t next[4];
        const uint64_t start = uint64_t{page - 1} * nPageSize;
        if (!pFile.ReadAt(start, next)) return false;
        if (!pFile.ReadAt(start + 4, std::span<uint8_t>(pOverflowBuf).subspan(at, perPage))) return false;
        at += perPage;
        page = *ByteReader(next).U32();
    }
    return true;
}

bool CCommonInterFace::DecodeRecord(uint32_t page, std::span<const uint8_t> body, bool truncated, bool whole) {
    if (nColumnCount <= 0) return false;
    m_record.Reset(page, nColumnCount);
    m_record.bTruncated = truncated ? 1 : 0;
    ByteReader r(body);
    for (int32_t i = 0; i < nColumnCount; ++i) {
        const uint32_t kind = pColumnKinds[i];
        const auto size = static_cast<uint32_t>(pColumnSizes[i]);
        const auto bytes = r.Take(size);
        if (!bytes) return false;
        CarvedValue& value = m_record.pValues[i];
        value.Clear();
        ByteReader field(*bytes);
        switch (kind) {
            case sqlitefmt::kKindZero: value.SetInt32(0); break;
            case sqlitefmt::kKindOne: value.SetInt32(1); break;
            case sqlitefmt::kKindInt8:
            case sqlitefmt::kKindInt16:
            case sqlitefmt::kKindInt24:
            case sqlitefmt::kKindInt32: value.SetInt32(static_cast<int32_t>(*field.IntBE(size))); break;
            case sqlitefmt::kKindInt48:
            case sqlitefmt::kKindInt64: value.SetInt64(*field.IntBE(size)); break;
            case sqlitefmt::kKindReal: {
                const double d = std::bit_cast<double>(*field.U64());
                // Rule C4: only values that a 64-bit integer can hold are truncated toward zero.
                if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
                value.SetInt64(static_cast<int64_t>(d));
                break;
            }
            case sqlitefmt::kKindBlob: value.bytes.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size()); break;
            case sqlitefmt::kKindText: CopyCarvedText(*bytes, m_encoding, value.bytes); break;
            default: break;  // key column and NULL keep an empty cell
        }
        m_record.pKinds[i] = kind;
        m_record.pSizes[i] = size;
        if (!AcceptColumn(i, kind, value, size) && !whole) return false;  // rules C5, W3
    }
    return true;
}
