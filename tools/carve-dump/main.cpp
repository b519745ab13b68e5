// carve-dump: carves the deleted rows of every table of one SQLite file and writes one JSON line
// per carved record to standard output (table, page, rowid, column values). A value is accepted
// when its kind fits the column's declared type affinity; records that copy a live row of their
// table (same rowid and values, the key column taken as the rowid) are left out unless
// --keep-live-copies is given. SQLite's own tables (sqlite_sequence, sqlite_stat1, ...) are not
// carved. A database with a write-ahead log beside it ("<database>-wal") is read as the scan
// reads it: from a private copy with the log folded in, and with the page versions the log
// superseded; the given files are only read. Damage met in the page walks goes to standard
// error. Developer tool, not part of the application.
#include "AffinityCarver.h"
#include "CarvedRecordJson.h"
#include "ScanWorkFolder.h"
#include "SqlHelpers.h"
#include "WalDatabaseCopy.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The file to carve: the database itself, or a copy in `work` with its log folded in.
std::string FileToCarve(const std::string& path, ScanWorkFolder& work) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wal = path + "-wal", shm = path + "-shm";
    if (!fs::is_regular_file(wal, ec)) return path;
    const fs::path& folder = work.Path();
    const auto copy = folder.empty() ? std::nullopt
                                     : CopyDatabaseWithWal({path, wal, fs::is_regular_file(shm, ec) ? shm : fs::path()},
                                                           folder, fs::path(path).filename().string(), OlderPages::Keep);
    if (!copy) {
        std::fprintf(stderr, "carve-dump: cannot copy the database with its log; its log is not read\n");
        return path;
    }
    return *copy;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    bool keepLiveCopies = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-live-copies") == 0) keepLiveCopies = true;
        else path = argv[i];
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: carve-dump [--keep-live-copies] <database>\n");
        return 2;
    }
    IParserOwner owner;
    uint64_t records = 0;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver& c, const CarvedRecord& record, int64_t rowid) {
                              const std::string line = CarvedRecordJson(path, c.TableName(), c.Columns(), record, rowid);
                              std::fwrite(line.data(), 1, line.size(), stdout);
                              std::fputc('\n', stdout);
                              ++records;
                          });
    carver.SetDropLiveCopies(!keepLiveCopies);
    std::error_code ec;
    ScanWorkFolder work(std::filesystem::temp_directory_path(ec), std::filesystem::path(path).parent_path());
    if (!carver.OpenDatabase(FileToCarve(path, work), true)) {
        std::fprintf(stderr, "carve-dump: %s cannot be opened as a SQLite database\n", path.c_str());
        return 1;
    }
    if (!carver.OlderVersions().empty())
        std::fprintf(stderr, "carve-dump: %zu older page versions from the log\n", carver.OlderVersions().size());
    if (!carver.BuildLiveCellMap()) std::fprintf(stderr, "carve-dump: the live-cell map is incomplete\n");
    carver.BuildCellStartMap();
    std::vector<TableInfo> tables;
    if (carver.ListTables(tables) < 0) {
        std::fprintf(stderr, "carve-dump: the schema cannot be read\n");
        return 1;
    }
    size_t carvedTables = 0;
    for (const TableInfo& t : tables) {
        if (IsSqliteOwnTable(t.pszName)) continue;
        ++carvedTables;
        if (!carver.ScanTable(t.pszName)) std::fprintf(stderr, "carve-dump: table %s has no columns\n", t.pszName.c_str());
    }
    for (const CarveProblem& p : carver.Problems()) {
        std::fprintf(stderr, "carve-dump: page %u offset %u: %s\n", p.page, p.offset,
                     std::string(CarveProblemName(p.code)).c_str());
    }
    std::fprintf(stderr, "carve-dump: %llu records from %zu tables, %llu live copies left out\n",
                 static_cast<unsigned long long>(records), carvedTables,
                 static_cast<unsigned long long>(carver.DroppedLiveCopies()));
    return 0;
}
