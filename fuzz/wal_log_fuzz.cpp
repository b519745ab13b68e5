// libFuzzer target of the write-ahead-log reader and the carver over the page versions it keeps:
// the input is a log beside a small fixed database (one table of 20 rows, 512-byte pages). Its
// first byte chooses whether the log's header fields and every checksum are set right before it
// is read (so that the frames' contents are explored past the checksums) and whether frames take
// the header's salts; the versions kept are then bound to the database and carved.
#include "AffinityCarver.h"
#include "OlderPageHistory.h"
#include "OlderPageVersions.h"
#include "WalLog.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kPage = 512;
constexpr uint32_t kTableRoot = 2;

// The folder of this run in the temporary folder (TMPDIR), removed when the run ends.
struct RunFolder {
    fs::path path = fs::temp_directory_path() / ("wal_log_fuzz_" + std::to_string(::getpid()));
    RunFolder() { fs::create_directories(path); }
    ~RunFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Folder() {
    static const RunFolder folder;
    return folder.path;
}

// The database the logs lie beside, made once.
const std::vector<uint8_t>& Database() {
    static const std::vector<uint8_t> bytes = [] {
        const fs::path path = Folder() / "seed.db";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA page_size=512; PRAGMA journal_mode=DELETE; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20) "
                     "INSERT INTO t(v) SELECT printf('row %d of the fuzzed table', i) FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void PutBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t Be32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Sets the header's magic, version and page size and every checksum as SQLite would write them.
void MakeChecksumsHold(std::vector<uint8_t>& log, bool sameSalts) {
    if (log.size() < 32) log.resize(32);
    PutBe32(log, 0, 0x377f0682);
    PutBe32(log, 4, 3007000);
    PutBe32(log, 8, kPage);
    uint32_t s0 = 0, s1 = 0;
    WalChecksum(std::span<const uint8_t>(log).first(24), false, s0, s1);
    PutBe32(log, 24, s0);
    PutBe32(log, 28, s1);
    for (size_t at = 32; at + 24 + kPage <= log.size(); at += 24 + kPage) {
        if (sameSalts) {
            PutBe32(log, at + 8, Be32(log, 16));
            PutBe32(log, at + 12, Be32(log, 20));
        }
        WalChecksum(std::span<const uint8_t>(log).subspan(at, 8), false, s0, s1);
        WalChecksum(std::span<const uint8_t>(log).subspan(at + 24, kPage), false, s0, s1);
        PutBe32(log, at + 16, s0);
        PutBe32(log, at + 20, s1);
    }
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t>& database = Database();
    std::vector<uint8_t> log(data + 1, data + size);
    if (data[0] & 1) MakeChecksumsHold(log, (data[0] & 2) != 0);
    const fs::path db = Folder() / "copy.db";
    Write(db, database);
    Write(db.string() + "-wal", log);
    const uint32_t roots[] = {kTableRoot};
    const bool kept = KeepOlderPageVersions(db, db.string() + "-wal", roots) > 0;
    // The carver reads the copy as the fold leaves it: without a log beside it.
    std::error_code ec;
    fs::remove(db.string() + "-wal", ec);
    if (kept) BindOlderPageVersions(OlderPagesPath(db), db);
    IParserOwner owner;
    uint64_t records = 0;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                          [&](const AffinityCarver&, const CarvedRecord& r, int64_t) { records += r.nColumns; });
    if (carver.OpenDatabase(db.string(), false)) {
        carver.BuildLiveCellMap();
        carver.ScanTable("t");
    }
    fs::remove(OlderPagesPath(db), ec);
    return 0;
}
