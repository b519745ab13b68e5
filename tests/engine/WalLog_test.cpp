// The write-ahead-log reader on logs SQLite wrote (so its checksums are SQLite's own), then
// damaged byte by byte: which frames are applied, which follow the last commit, which sound ones
// are still read after damage or from an earlier round, and the problem reported where.
#include "FileDamage.h"
#include "PhoneDatabaseBuilder.h"
#include "TempDir.h"
#include "WalLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096;
constexpr uint64_t kFrame = 24 + kPage;

// A database of ten rows, then `logged` committed to its log, one statement a transaction.
fs::path LoggedDatabase(const TempDir& dir, const std::vector<std::string>& logged) {
    const fs::path db = dir / "t.db";
    std::vector<std::string> rows = {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)"};
    for (int i = 1; i <= 10; ++i) rows.push_back("INSERT INTO t(v) VALUES(printf('%.500c', 'a'))");
    EXPECT_TRUE(PhoneDatabaseBuilder::Build(db, rows));
    EXPECT_TRUE(PhoneDatabaseBuilder::CommitToLog(db, logged));
    return db;
}

WalLog Read(const fs::path& log, uint32_t pageSize = kPage, uint64_t maxBytes = kMaxWalLogBytes) {
    RawFile file;
    EXPECT_TRUE(file.Open(log.string()));
    return ReadWalLog(file, pageSize, maxBytes);
}

std::vector<WalFrameState> States(const WalLog& log) {
    std::vector<WalFrameState> states;
    for (const WalFrame& f : log.frames) states.push_back(f.state);
    return states;
}

uint64_t FrameCount(const fs::path& log) { return (fs::file_size(log) - 32) / kFrame; }

}  // namespace

TEST(WalLog, SqlitesLogIsAppliedUpToItsLastCommitAndTheFramesAfterItAreUncommitted) {
    TempDir dir("wal-log");
    const fs::path db = LoggedDatabase(dir, {"DELETE FROM t WHERE id=3", "UPDATE t SET v='x' WHERE id=5",
                                             "INSERT INTO t(v) VALUES('new')"});
    const fs::path log = db.string() + "-wal";
    const WalLog committed = Read(log);
    ASSERT_EQ(committed.frames.size(), FrameCount(log));
    EXPECT_EQ(committed.commits, 3u);
    EXPECT_EQ(committed.databasePages, fs::file_size(db) / kPage);
    EXPECT_TRUE(committed.problems.empty());
    for (const WalFrame& f : committed.frames) {
        EXPECT_EQ(f.state, WalFrameState::Applied);
        EXPECT_TRUE(f.currentRound);
        EXPECT_GT(f.page, 0u);
    }
    EXPECT_NE(committed.frames.back().commitSize, 0u);

    // A transaction still open: its spilled frames carry no commit.
    const fs::path copy = dir / "open.db-wal";
    ASSERT_TRUE(PhoneDatabaseBuilder::SpillToLog(
        db,
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<40) INSERT INTO t(v) SELECT "
         "randomblob(900) FROM n"},
        [&] { fs::copy_file(log, copy); }));
    const WalLog open = Read(copy);
    ASSERT_GT(open.frames.size(), committed.frames.size());
    EXPECT_EQ(open.commits, 3u);
    for (size_t i = 0; i < open.frames.size(); ++i) {
        EXPECT_EQ(open.frames[i].state, i < committed.frames.size() ? WalFrameState::Applied : WalFrameState::Uncommitted)
            << "frame " << i;
    }
}

TEST(WalLog, DamageIsReportedWhereItIsAndTheSoundFramesAreStillRead) {
    using S = WalFrameState;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        uint32_t databasePageSize;
        std::vector<WalProblem> problems;
        // The states of the frames read, given the log's frames before the damage: three
        // transactions of one frame each (the table's page, growing in place).
        std::vector<S> states;
        uint64_t maxBytes = kMaxWalLogBytes;
    };
    const Case cases[] = {
        {"rule W1: the magic", [](const fs::path& p) { FlipByte(p, 0); }, kPage, {{WalProblemCode::HeaderUnreadable, -1}}, {}},
        {"rule W1: the version", [](const fs::path& p) { FlipByte(p, 7); }, kPage, {{WalProblemCode::HeaderUnreadable, -1}}, {}},
        {"rule W1: another page size than the database's", {}, 1024, {{WalProblemCode::PageSizeMismatch, -1}}, {}},
        // The stored checksum still holds for the frames: all are read, none applied.
        {"rule W3: the header's checksum", [](const fs::path& p) { FlipByte(p, 15); }, kPage,
         {{WalProblemCode::HeaderChecksum, -1}}, {S::Unapplied, S::Unapplied, S::Unapplied}},
        // The damaged frame is lost; the frame after it is sound, but no longer applied.
        {"rule W5: a frame's page", [](const fs::path& p) { FlipByte(p, 32 + kFrame + 24 + 2000); }, kPage,
         {{WalProblemCode::FrameBreaksRun, 1}}, {S::Applied, S::Unapplied}},
        {"rule W2: a torn last frame", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 100); }, kPage,
         {{WalProblemCode::PartialFrame, 2}}, {S::Applied, S::Applied}},
        // Read as a log that ends there: its last commit is the last one read.
        {"rule W2: frames past the limit", {}, kPage, {{WalProblemCode::PastLimit, 2}}, {S::Applied, S::Applied},
         32 + 2 * kFrame + 100},
        {"rule W1: a page size of 0 takes the log's own", {}, 0, {}, {S::Applied, S::Applied, S::Applied}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("wal-damage");
        const fs::path db = LoggedDatabase(dir, {"UPDATE t SET v='b' WHERE id=1", "UPDATE t SET v='c' WHERE id=2",
                                                 "UPDATE t SET v='d' WHERE id=3"});
        const fs::path log = db.string() + "-wal";
        ASSERT_EQ(FrameCount(log), 3u);
        if (c.damage) c.damage(log);
        const WalLog read = Read(log, c.databasePageSize, c.maxBytes);
        EXPECT_EQ(States(read), c.states);
        ASSERT_EQ(read.problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(read.problems[i].code, c.problems[i].code);
            EXPECT_EQ(read.problems[i].frame, c.problems[i].frame);
        }
    }
}

// After a checkpoint the next transaction starts the log again with new salts; the frames of
// the earlier round after it are still read (the first of them vouched for by the next), and
// none of them is applied.
TEST(WalLog, FramesLeftFromAnEarlierRoundAreReadAsNotApplied) {
    TempDir dir("wal-round");
    std::vector<std::string> logged;
    for (int i = 1; i <= 8; ++i) logged.push_back("UPDATE t SET v='" + std::to_string(i) + "' WHERE id=" + std::to_string(i));
    logged.push_back("PRAGMA wal_checkpoint(RESTART)");
    logged.push_back("UPDATE t SET v='after' WHERE id=9");
    const fs::path db = LoggedDatabase(dir, logged);
    const fs::path log = db.string() + "-wal";
    ASSERT_EQ(FrameCount(log), 8u);
    const WalLog read = Read(log);
    ASSERT_EQ(read.frames.size(), 8u);
    EXPECT_EQ(read.commits, 1u);
    EXPECT_EQ(read.frames[0].state, WalFrameState::Applied);
    EXPECT_TRUE(read.frames[0].currentRound);
    for (size_t i = 1; i < read.frames.size(); ++i) {
        EXPECT_EQ(read.frames[i].state, WalFrameState::Unapplied) << "frame " << i;
        EXPECT_FALSE(read.frames[i].currentRound) << "frame " << i;
    }
}
