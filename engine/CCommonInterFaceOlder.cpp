// Rows that only older versions of pages still hold (CCommonInterFace): the table-leaf versions
// that a write-ahead log superseded, kept beside a private copy before the log was folded in
// (OlderPageVersions). A deletion that rebalanced its table leaves rebuilt pages without free
// blocks (and, with secure delete, zeroes freed cells): the deleted rows are then only in them.
// Rules of ScanTable's pass over them, before the file's own pages (a row an older version holds
// as a live cell is whole, where a stale copy in the file's free space may be partly overwritten):
//   P1 each version is carved as a page: its live cells are tried each from its first stored
//      serial type (the header holding exactly the table's columns, the payload within the
//      cell), its free space as every page's is (rules C1 to C5, and the rebuilding of short
//      freed rows).
//   P2 a row whose rowid is known and live in the table that held the version (still there, or
//      edited since) is not reported.
//   P3 a row equal to one that an older version gave already is not reported again, whether
//      another version or the file's own pages hold it once more.
//   P4 versions of the pages the parser keeps the carver out of are passed over, as those pages.
//   P5 a version is carved for the table that held it, and for a table of its very columns
//      (names, declared types and key, in order), whose rows a scan of either reads in the
//      file's pages too; for no other. A version whose table is not known (nor its columns) is
//      carved for every table.
#include "CCommonInterFace.h"

#include "ByteReader.h"
#include "Fnv1a.h"
#include "RecordRowid.h"

#include <algorithm>

std::vector<const OlderPageVersion*> CCommonInterFace::OlderVersionsOfBoundTable() {
    std::vector<const OlderPageVersion*> chosen;
    const std::vector<OlderPageVersion>& versions = m_olderPages.Versions();
    if (versions.empty()) return chosen;
    std::vector<TableInfo> tables;
    ListTables(tables);
    std::unordered_map<int64_t, const std::string*> names;  // by root page
    for (const TableInfo& t : tables) names.emplace(t.nRootpage, &t.pszName);
    std::unordered_map<uint32_t, bool> carved;  // by the root page of the table that held a version
    for (const OlderPageVersion& version : versions) {
        auto [it, first] = carved.try_emplace(version.owner, true);
        if (first && version.owner != 0) {  // rule P5
            const auto name = names.find(version.owner);
            const std::vector<ColumnInfo> columns = name == names.end() ? std::vector<ColumnInfo>{} : ColumnsOf(*name->second);
            it->second = columns.empty() || columns == lstColumns;
        }
        if (it->second) chosen.push_back(&version);
    }
    return chosen;
}

std::vector<ColumnInfo> CCommonInterFace::ColumnsOf(const std::string& table) {
    std::vector<ColumnInfo> columns;
    columns.swap(lstColumns);
    ReadColumns(table);
    columns.swap(lstColumns);
    return columns;
}

void CCommonInterFace::ScanOlderVersions(std::span<const OlderPageVersion* const> versions) {
    ScanOlderVersions(versions, KeptOutPages());
}

void CCommonInterFace::ScanOlderVersions(std::span<const OlderPageVersion* const> versions,
                                         const std::unordered_set<uint64_t>& keptOut) {
    m_reported.clear();
    for (const OlderPageVersion* version : versions) {
        if (IsStopped()) break;
        StepProgress(2);
        if (keptOut.count(version->page)) continue;  // rule P4
        pPageBuf.resize(nPageSize);
        if (!m_olderPages.ReadImage(*version, pPageBuf)) continue;
        m_readingOlder = true;
        m_olderOwner = version->owner;
        m_olderLive = LiveCellRanges(pPageBuf, version->page, m_usableSize, nPageCount, nullptr);
        TryOlderLiveCells(version->page);  // rule P1
        ScanPageWithin(version->page, &m_olderLive);
        m_readingOlder = false;
    }
}

void CCommonInterFace::TryOlderLiveCells(uint32_t page) {
    const uint32_t keyColumns = KeyColumns();
    if (!pOwner || keyColumns >= static_cast<uint32_t>(nColumnCount)) return;
    for (uint32_t cell : ReadCellPointers(pPageBuf, page, m_usableSize, nPageCount)) {
        if (IsStopped() || !CandidateBuffersReady()) return;
        ByteReader r(pPageBuf, cell);
        const auto payload = r.SqliteVarint();
        if (!payload || !r.SqliteVarint()) continue;  // the rowid
        const size_t record = r.Position();
        const auto headerLength = r.SqliteVarint();
        if (!headerLength || (keyColumns && r.U8() != uint8_t{0})) continue;  // the key's NULL
        const uint64_t local = sqlitefmt::LocalPayloadSize(*payload, m_usableSize, false);
        const uint64_t end = record + local + (local < *payload ? 4 : 0);
        const auto offset = static_cast<uint32_t>(r.Position());
        if (end > nPageSize) continue;
        const auto sizes = ReadSerialTypes(offset, CandidateLimit(static_cast<uint32_t>(end)), keyColumns);
        if (!sizes || offset + sizes->header != record + *headerLength) continue;  // exactly the table's columns
        DecodeCandidate(page, offset, static_cast<uint32_t>(end), sizes->header, sizes->body, keyColumns);
    }
}

void CCommonInterFace::Deliver(int64_t rowid) {
    if (m_readingOlder) {
        if (rowid != 0 && m_olderOwner != 0 && IsLiveRowid(m_olderOwner, rowid)) return;  // rule P2
        if (!m_reported.insert(RecordFingerprint()).second) return;                       // rule P3
    } else if (!m_reported.empty() && m_reported.count(RecordFingerprint())) {
        return;  // rule P3
    }
    ++m_recovered;
    OnRecordRecovered(m_record, rowid);
}

bool CCommonInterFace::IsLiveRowid(uint32_t root, int64_t rowid) {
    auto [it, load] = m_liveRowids.try_emplace(root);
    std::vector<int64_t>& rowids = it->second;
    if (load) {
        // The table's leaves in the file as the fold left it; not pPageBuf, which holds the version.
        std::vector<uint8_t> leaf;
        for (uint32_t page : BtreePagesOf(root)) {
            if (!ReadPageInto(page, leaf) || leaf[BtreeHeaderOffset(page)] != sqlitefmt::kLeafTable) continue;
            for (uint32_t cell : ReadCellPointers(leaf, page, m_usableSize, nPageCount)) {
                ByteReader r(leaf, cell);
                if (!r.SqliteVarint()) continue;  // the payload length
                if (const auto id = r.SqliteVarint()) rowids.push_back(static_cast<int64_t>(*id));
            }
        }
        std::sort(rowids.begin(), rowids.end());
    }
    return std::binary_search(rowids.begin(), rowids.end(), rowid);
}

uint64_t CCommonInterFace::RecordFingerprint() const {
    uint64_t hash = kFnv1aStart;
    auto mix = [&hash](const auto& value) {
        hash = Fnv1a(std::span(reinterpret_cast<const uint8_t*>(&value), sizeof value), hash);
    };
    for (int32_t i = 0; i < m_record.nColumns; ++i) {
        const uint32_t kind = m_record.pKinds[i];
        if (kind == sqlitefmt::kKindRowidAlias) continue;  // stored as NULL: the rowid, unknown here
        const CarvedValue& v = m_record.pValues[i];
        mix(kind);
        mix(v.cell);
        mix(v.bytes.size());
        hash = Fnv1a(std::span(reinterpret_cast<const uint8_t*>(v.bytes.data()), v.bytes.size()), hash);
    }
    return hash;
}
