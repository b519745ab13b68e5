// The private copy of a database with its write-ahead log: of the log it takes only the frames a
// valid log holds, and of the log's index the room those need, however far the files run past
// them (each case under a limit on the size of any file this process writes); of a log whose
// every commit rewrites one page it keeps the number of older versions that the history allows,
// and says how many it passed over.
#include "CHandles.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "OlderPageHistory.h"
#include "OlderPageVersions.h"
#include "PhoneDatabaseBuilder.h"
#include "RawFile.h"
#include "TempDir.h"
#include "WalDatabaseCopy.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// No file this process writes grows past `bytes` while it lives: a larger write fails instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{std::min(bytes, m_previous.rlim_max), m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

int64_t CountRows(const std::string& database) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqliteDb db(raw);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM t", -1, &st, nullptr) != SQLITE_OK) return -1;
    SqliteStmt statement(st);
    return sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
}

constexpr uint64_t kFar = uint64_t{256} << 20;  // sparse: no disk taken

}  // namespace

TEST(WalDatabaseCopy, OnlyTheFramesOfAValidLogAreCopied) {
    enum class Cut { None, ToItsFrames, ToNothing };
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& index)> grow;
        int64_t rows;  // read from the copy: the database's ten, and five more from a readable log
        Cut cut;       // named in the log
    };
    const Case cases[] = {
        {"a log running 256 MiB past its frames",
         [](const fs::path& log, const fs::path&) { fs::resize_file(log, fs::file_size(log) + kFar); }, 15, Cut::ToItsFrames},
        {"a log of 256 MiB of zeros",
         [](const fs::path& log, const fs::path&) {
             fs::resize_file(log, 0);
             fs::resize_file(log, kFar);
         },
         10, Cut::ToNothing},
        {"an index of 256 MiB beside a sound log",
         [](const fs::path&, const fs::path& index) {
             std::ofstream(index, std::ios::binary).put('\0');
             fs::resize_file(index, kFar);
         },
         15, Cut::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("wal-copy");
        const fs::path source = dir / "t.db";
        std::vector<std::string> rows = {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)"};
        for (int i = 1; i <= 10; ++i) rows.push_back("INSERT INTO t(v) VALUES('row " + std::to_string(i) + "')");
        ASSERT_TRUE(PhoneDatabaseBuilder::Build(source, rows));
        std::vector<std::string> logged;
        for (int i = 11; i <= 15; ++i) logged.push_back("INSERT INTO t(v) VALUES('row " + std::to_string(i) + "')");
        ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(source, logged));
        const fs::path log = source.string() + "-wal", index = source.string() + "-shm";
        const uint64_t frameBytes = fs::file_size(log);
        c.grow(log, index);
        const fs::path work = dir / "work";
        fs::create_directories(work);
        EngineLogCapture lines;
        std::optional<std::string> copy;
        {
            const FileSizeLimit limit(16 << 20);
            copy = CopyDatabaseWithWal({source, log, fs::exists(index) ? index : fs::path()}, work, "copy.db", OlderPages::Keep);
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(CountRows(*copy), c.rows);
        const std::string cut = "t.db-wal: the log is copied up to the end of its frames, " +
                                std::to_string(c.cut == Cut::ToItsFrames ? frameBytes : 0) + " of its " +
                                std::to_string(fs::file_size(log)) + " bytes (what follows holds no frame of a valid log)";
        EXPECT_EQ(lines.Count(cut), c.cut == Cut::None ? 0u : 1u) << cut;
    }
}

// 3,000 commits, each giving the one table page a new image: the copy's own page and the first
// of the log's images are kept as the page's older versions, up to the bound; the rest are
// passed over, and the log says how many.
TEST(WalDatabaseCopy, AValidLogOfManyFramesOverOnePageKeepsABoundedHistory) {
    TempDir dir("wal-one-page");
    const fs::path source = dir / "t.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(
        source, {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)", "INSERT INTO t VALUES(1, 'first of all')"}, 512));
    std::vector<std::string> logged = {"PRAGMA synchronous=OFF"};
    for (int i = 1; i <= 3000; ++i) logged.push_back("UPDATE t SET v='version " + std::to_string(i) + "' WHERE id=1");
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(source, logged));
    const fs::path work = dir / "work";
    fs::create_directories(work);
    EngineLogCapture lines;
    const auto copy = CopyDatabaseWithWal({source, source.string() + "-wal", {}}, work, "copy.db", OlderPages::Keep);
    ASSERT_TRUE(copy);

    OlderPageVersions versions;
    versions.Open(*copy, 512);
    ASSERT_EQ(versions.Versions().size(), size_t{kMaxOlderVersionsPerPage});
    for (const OlderPageVersion& v : versions.Versions()) EXPECT_EQ(v.page, 2u);
    std::vector<uint8_t> image(512);
    ASSERT_TRUE(versions.ReadImage(versions.Versions().front(), image));
    EXPECT_NE(std::search(image.begin(), image.end(), std::begin("first of all"), std::end("first of all") - 1), image.end());
    // The copy's page and 2,999 superseded frames: 3,000 versions, of which 1,976 are passed over.
    EXPECT_EQ(lines.Count("copy.db-older-pages: 1976 more table-leaf images of its pages are passed over (at most 1024 "
                          "versions of a page and 1073741824 bytes in all are kept)"),
              1u);
}

// Sound frames after a damaged stretch longer than one read of the log (each chained to the
// frame before it) are still read, so the copy holds them where they lie: the older versions
// kept of them are the log's own images.
TEST(WalDatabaseCopy, SoundFramesAfterALongDamagedStretchAreCopiedWhereTheyLie) {
    constexpr uint64_t kFrame = 24 + 4096;
    TempDir dir("wal-stretch");
    const fs::path source = dir / "t.db";
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(source, {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)",
                                                     "INSERT INTO t VALUES(1, 'first of all')"}));
    std::vector<std::string> logged = {"PRAGMA synchronous=OFF"};
    for (int i = 1; i <= 320; ++i) logged.push_back("UPDATE t SET v='version " + std::to_string(i) + "' WHERE id=1");
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(source, logged));
    const fs::path log = source.string() + "-wal";
    ASSERT_EQ(fs::file_size(log), 32 + 320 * kFrame);
    for (uint64_t k = 10; k < 310; ++k) FlipByte(log, 32 + k * kFrame + 24 + 3000);  // 1.2 MB of frames that break
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const auto copy = CopyDatabaseWithWal({source, log, {}}, work, "copy.db", OlderPages::Keep);
    ASSERT_TRUE(copy);
    EXPECT_EQ(CountRows(*copy), 1);

    OlderPageVersions versions;
    versions.Open(*copy, 4096);
    std::vector<std::vector<uint8_t>> kept;
    for (const OlderPageVersion& v : versions.Versions()) {
        kept.emplace_back(4096);
        ASSERT_TRUE(versions.ReadImage(v, kept.back()));
    }
    RawFile original;
    ASSERT_TRUE(original.Open(log.string()));
    for (uint64_t k = 310; k < 320; ++k) {
        std::vector<uint8_t> image(4096);
        ASSERT_TRUE(original.ReadAt(32 + k * kFrame + 24, image));
        EXPECT_NE(std::find(kept.begin(), kept.end(), image), kept.end()) << "frame " << k;
    }
}
