#include "AffinityCarver.h"

#include "RowHandOut.h"
#include "SqlHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Builds one fingerprint over the stored columns of a row, in the form a carved record has it:
// integers (reals truncated toward zero), texts up to their first 0 byte, blobs, NULLs. One key
// is reused row after row, so that its buffer is allocated once.
class RowKey {
public:
    void Clear() { m_key.clear(); }
    void Null() { m_key.push_back('n'); }
    void Integer(int64_t v) {
        m_key.push_back('i');
        m_key.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void Bytes(char tag, std::string_view bytes) {
        if (tag == 't') bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
        const uint64_t n = bytes.size();
        m_key.push_back(tag);
        m_key.append(reinterpret_cast<const char*>(&n), sizeof n);
        m_key.append(bytes);
    }
    uint64_t Hash() const { return std::hash<std::string>{}(m_key); }

private:
    std::string m_key;
};

}  // namespace

AffinityCarver::AffinityCarver(IParserOwner* owner, Acceptance acceptance, RecordSink sink)
    : CCommonInterFace(owner, 0), m_acceptance(acceptance), m_sink(std::move(sink)) {}

AffinityCarver::Affinity AffinityCarver::AffinityOf(std::string_view declaredType) {
    return AffinityOfDeclaredType(declaredType);
}

bool AffinityCarver::KindFits(Affinity affinity, uint32_t kind) { return KindFitsAffinity(affinity, kind); }

bool AffinityCarver::BindColumns() {
    m_affinities.clear();
    for (const ColumnInfo& c : lstColumns) m_affinities.push_back(AffinityOf(c.szType));
    LoadNotNull();
    m_keyColumn = -1;
    for (size_t i = 0; i < lstColumns.size() && m_keyColumn < 0; ++i)
        if (lstColumns[i].bRowidAlias) m_keyColumn = static_cast<int32_t>(i);
    m_liveRows.clear();
    m_liveValues.clear();
    if (m_dropLiveCopies) LoadLiveFingerprints();
    return true;
}

void AffinityCarver::LoadLiveFingerprints() {
    const std::string table = OwnTreeOf(szTableName);
    sqlite3_stmt* raw = nullptr;
    // Without a rowid (WITHOUT ROWID tables) the rows are compared by their values alone.
    for (const std::string& sql : {"SELECT _rowid_, * FROM " + table, "SELECT 0, * FROM " + table}) {
        sqlite3* db = ReadingConnection(pDb.get(), sql);
        if (db && sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) == SQLITE_OK) break;
        sqlite3_finalize(raw);
        raw = nullptr;
    }
    if (!raw) return;
    SqliteStmt st(raw);
    const int count = sqlite3_column_count(raw);
    const int columns = std::min<int>(count - 1, nColumnCount);
    RowKey key;
    RowHandOut handOut(raw);  // rule G13 of QueryGuard
    uint64_t rows = 0;
    while (sqlite3_step(raw) == SQLITE_ROW && !IsStopped()) {
        key.Clear();
        // Every text and blob the row hands out is counted as it is read, each looked at once.
        uint64_t bytes = 0;
        for (int c = 0; c < count; ++c) {
            const int type = sqlite3_column_type(raw, c);
            const std::string_view value = ColumnBytesView(raw, c, type).value_or(std::string_view());
            bytes += value.size();
            const int i = c - 1;  // the table's column; column 0 is the rowid
            if (i < 0 || i >= columns || i == m_keyColumn) continue;  // the rowid is no value of the key
            switch (type) {
                case SQLITE_INTEGER: key.Integer(sqlite3_column_int64(raw, c)); break;
                case SQLITE_FLOAT: {
                    const double d = sqlite3_column_double(raw, c);
                    key.Integer(std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0);
                    break;
                }
                case SQLITE_TEXT: key.Bytes('t', value); break;
                case SQLITE_BLOB: key.Bytes('b', value); break;
                default: key.Null(); break;
            }
        }
        if (!handOut.Take(bytes)) break;
        ++rows;
        m_liveRows.emplace_back(sqlite3_column_int64(raw, 0), key.Hash());
        m_liveValues.insert(key.Hash());
    }
    // The live rows past the bound are not looked at: carved copies of them are kept, told.
    LiveReads()->rows += rows;
    if (handOut.Refused() && LiveReads()->stopped) LiveReads()->stopped(raw, rows, handOut.Reason());
    if (!std::is_sorted(m_liveRows.begin(), m_liveRows.end())) std::sort(m_liveRows.begin(), m_liveRows.end());
}

bool AffinityCarver::IsLiveCopy(const CarvedRecord& record, int64_t rowid) const {
    // With its rowid known, a record is a live row's copy when that rowid's row has the same
    // values (the key column, stored as NULL, is the rowid itself); without it, when any live
    // row has them.
    RowKey key;
    for (int32_t i = 0; i < record.nColumns; ++i) {
        const uint32_t kind = record.pKinds[i];
        const CarvedValue& v = record.pValues[i];
        if (i == m_keyColumn || kind == sqlitefmt::kKindRowidAlias) continue;
        if (kind == sqlitefmt::kKindNull) key.Null();
        else if (kind <= sqlitefmt::kKindInt32) key.Integer(v.Int32());
        else if (kind <= sqlitefmt::kKindReal) key.Integer(v.Int64());
        else key.Bytes(kind == sqlitefmt::kKindText ? 't' : 'b', v.bytes);
    }
    const uint64_t values = key.Hash();
    if (rowid == 0) return m_liveValues.count(values) > 0;
    const auto it = std::lower_bound(m_liveRows.begin(), m_liveRows.end(), std::pair<int64_t, uint64_t>(rowid, 0));
    return it != m_liveRows.end() && it->first == rowid && it->second == values;
}

void AffinityCarver::LoadNotNull() {
    m_notNull.assign(lstColumns.size(), false);
    sqlite3_stmt* raw = nullptr;
    if (!pDb || sqlite3_prepare_v2(pDb.get(), "SELECT \"notnull\" FROM pragma_table_info(?1)", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return;
    }
    SqliteStmt st(raw);
    sqlite3_bind_text(raw, 1, szTableName.c_str(), static_cast<int>(szTableName.size()), SQLITE_TRANSIENT);
    for (size_t i = 0; i < m_notNull.size() && sqlite3_step(raw) == SQLITE_ROW; ++i) {
        m_notNull[i] = sqlite3_column_int(raw, 0) != 0;
    }
}

bool AffinityCarver::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    return AcceptsKind(index, kind);  // the kind alone decides
}

bool AffinityCarver::AcceptsKind(int32_t index, uint32_t kind) const {
    if (m_acceptance == Acceptance::Everything) return true;
    if (index < 0 || static_cast<size_t>(index) >= m_affinities.size()) return false;
    if (kind == sqlitefmt::kKindNull && m_notNull[index]) return false;  // SQLite never stores it
    return KindFits(m_affinities[index], kind);
}

bool AffinityCarver::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    // A candidate without a single non-zero value (runs of zero bytes read as rows of NULLs and
    // zeros) says nothing about a row.
    bool content = false;
    for (int32_t i = 0; i < record.nColumns && !content; ++i) {
        const uint32_t kind = record.pKinds[i];
        content = kind >= sqlitefmt::kKindBlob ? !record.pValues[i].bytes.empty()
                                               : kind > sqlitefmt::kKindNull && record.pValues[i].cell != 0;
    }
    if (!content) return false;
    if (m_dropLiveCopies && IsLiveCopy(record, rowid)) {
        ++m_droppedLiveCopies;
        return false;
    }
    if (m_sink) m_sink(*this, record, rowid);
    return true;
}
