#include "ManifestIndexRows.h"

#include "BackupFileRecord.h"
#include "RowHandOut.h"
#include "SqlHelpers.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Each reads one index alone (a covering scan): the indexed text and the rowid.
struct IndexScan {
    const char* index;
    const char* sql;
};
constexpr IndexScan kFileIds{"sqlite_autoindex_Files_1", "SELECT fileID, rowid FROM Files INDEXED BY sqlite_autoindex_Files_1"};
constexpr IndexScan kDomains{"FilesDomainIdx", "SELECT domain, rowid FROM Files INDEXED BY FilesDomainIdx"};
constexpr IndexScan kPaths{"FilesRelativePathIdx", "SELECT relativePath, rowid FROM Files INDEXED BY FilesRelativePathIdx"};

struct MissingRow {
    int64_t rowid;
    std::string fileId, domain, path;
};

// Calls each(rowid, text) for every entry of the index that holds a text; false with SQLite's
// message when the index cannot be read to its end (a missing index: nothing read), or with
// rule I5's when it is not to be read.
bool ScanIndex(sqlite3* db, const IndexScan& scan, std::span<const std::string> unread,
               const std::function<void(int64_t, std::string_view)>& each, std::string& problem) {
    if (std::find(unread.begin(), unread.end(), scan.index) != unread.end()) {
        if (problem.empty()) problem = std::string("two links lead to one page of ") + scan.index + ", which is not read";
        return false;
    }
    SqliteStmt st = PrepareStatement(db, scan.sql);
    if (!st) return false;
    RowHandOut handOut(st.get());  // rule I6
    int rc;
    while ((rc = handOut.Step()) == SQLITE_ROW) {
        if (sqlite3_column_type(st.get(), 0) != SQLITE_TEXT) continue;
        if (const auto text = ColumnBytesView(st.get(), 0)) each(sqlite3_column_int64(st.get(), 1), *text);
    }
    if (rc == SQLITE_DONE) return true;
    if (problem.empty()) problem = handOut.Refused() ? scan.index + std::string(": ") + handOut.Reason() : sqlite3_errmsg(db);
    return false;
}

}  // namespace

IndexRowsResult ForEachRowFromIndexes(sqlite3* db, std::span<const int64_t> readRowids, std::span<const int64_t> refused,
                                      const ManifestRowFn& onRow, std::span<const std::string> unread) {
    IndexRowsResult result;
    std::vector<MissingRow> missing;
    // Rule I1.
    ScanIndex(db, kFileIds, unread, [&](int64_t rowid, std::string_view fileId) {
        if (!std::binary_search(readRowids.begin(), readRowids.end(), rowid) ||
            std::binary_search(refused.begin(), refused.end(), rowid))
            missing.push_back({rowid, std::string(fileId), {}, {}});
    }, result.problem);
    std::stable_sort(missing.begin(), missing.end(), [](const MissingRow& a, const MissingRow& b) { return a.rowid < b.rowid; });
    result.missing = missing.size();
    if (missing.empty()) return result;
    // Rule I2: each text goes to the row of its rowid (the first entry of a rowid that damage
    // repeated).
    auto fill = [&](const IndexScan& scan, std::string MissingRow::*field) {
        ScanIndex(db, scan, unread, [&](int64_t rowid, std::string_view text) {
            auto row = std::lower_bound(missing.begin(), missing.end(), rowid,
                                        [](const MissingRow& m, int64_t r) { return m.rowid < r; });
            if (row != missing.end() && row->rowid == rowid && ((*row).*field).empty()) (*row).*field = text;
        }, result.problem);
    };
    fill(kDomains, &MissingRow::domain);
    fill(kPaths, &MissingRow::path);
    for (const MissingRow& row : missing) {
        // Rules I3 and I4.
        if (row.domain.empty() || row.path.empty() || !ComputeBackupFileId(row.domain, row.path).Matches(row.fileId)) continue;
        ++result.rebuilt;
        if (!onRow({row.fileId, row.domain, row.path, {}, row.rowid, true})) break;
    }
    return result;
}
