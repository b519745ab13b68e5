// AffinityCarver: a generic CCommonInterFace subclass for developer tools, benchmarks and
// fuzzing. It carves any table, accepting a value when its kind fits the column's declared type
// affinity and NOT NULL constraint (or accepting everything); it leaves out records without a
// non-zero value and, optionally, records equal to a live row of the table (as the parsers drop
// copies of listed rows), and hands each record to a callback. Scan worker thread only.
#pragma once

#include "CCommonInterFace.h"
#include "ColumnAffinity.h"

#include <functional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class AffinityCarver : public CCommonInterFace {
public:
    enum class Acceptance { ByAffinity, Everything };
    using Affinity = ColumnAffinity;
    using RecordSink = std::function<void(const AffinityCarver& carver, const CarvedRecord& record, int64_t rowid)>;

    AffinityCarver(IParserOwner* owner, Acceptance acceptance, RecordSink sink);

    // Drop carved records that copy a live row of the table: the same rowid and values (the key
    // column taken as the rowid), or the same values when the record's rowid is unknown. The
    // live rows are read when a table's carving starts.
    void SetDropLiveCopies(bool drop) { m_dropLiveCopies = drop; }
    uint64_t DroppedLiveCopies() const { return m_droppedLiveCopies; }

    const std::string& TableName() const { return szTableName; }
    const std::vector<ColumnInfo>& Columns() const { return lstColumns; }

    // SQLite's rules for the affinity of a declared type.
    static Affinity AffinityOf(std::string_view declaredType);
    // Whether a carved value kind may stand in a column of that affinity.
    static bool KindFits(Affinity affinity, uint32_t kind);

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;
    bool AcceptsKind(int32_t index, uint32_t kind) const override;

private:
    void LoadLiveFingerprints();
    bool IsLiveCopy(const CarvedRecord& record, int64_t rowid) const;
    void LoadNotNull();

    Acceptance m_acceptance;
    RecordSink m_sink;
    bool m_dropLiveCopies = false;
    uint64_t m_droppedLiveCopies = 0;
    std::vector<Affinity> m_affinities;
    std::vector<bool> m_notNull;
    int32_t m_keyColumn = -1;  // the INTEGER PRIMARY KEY column, -1 when there is none
    std::vector<std::pair<int64_t, uint64_t>> m_liveRows;  // rowid and the hash of its values, by rowid
    std::unordered_set<uint64_t> m_liveValues;              // the hashes of the rows' values (key column left out)
};
