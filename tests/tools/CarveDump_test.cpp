// carve-dump run as a program on a chat database shaped as a messenger keeps it: the integer
// key second, short messages, an AUTOINCREMENT counter in sqlite_sequence, a page split that
// left stale copies of live rows on the old root page, and deleted messages with small keys;
// also with the last deletions only in its write-ahead log.
#include "CarverTestDb.h"
#include "TempDir.h"
#include "PhoneDatabaseBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef RECORY_CARVE_DUMP
namespace {

std::vector<std::string> OutputLines(const std::string& command) {
    std::vector<std::string> lines;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return lines;
    std::string line;
    for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

// Writes Chat_1 with messages 1..300 ("msg <id>") and deletes `deleted` from it.
void WriteChat(const std::string& path, const std::set<int>& deleted) {
    auto db = carvertest::CreateDatabase(path, 4096);
    ASSERT_TRUE(carvertest::Exec(db.get(),
                                 "CREATE TABLE Chat_1(TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY "
                                 "AUTOINCREMENT, CreateTime INTEGER DEFAULT 0, Message TEXT, Status INTEGER DEFAULT "
                                 "0, ImgStatus INTEGER DEFAULT 1, Type INTEGER, Des INTEGER); BEGIN;"));
    for (int id = 1; id <= 300; ++id) {
        ASSERT_TRUE(carvertest::InsertRow(db.get(), "Chat_1",
                                          {int64_t{1}, int64_t{id}, int64_t{1600000000} + id, "msg " + std::to_string(id),
                                           int64_t{2 + id % 3}, int64_t{1}, int64_t{1}, int64_t{id % 2}}));
    }
    ASSERT_TRUE(carvertest::Exec(db.get(), "COMMIT; BEGIN;"));
    for (int id : deleted) ASSERT_TRUE(carvertest::Exec(db.get(), "DELETE FROM Chat_1 WHERE MesLocalID=" + std::to_string(id)));
    ASSERT_TRUE(carvertest::Exec(db.get(), "COMMIT;"));
}

// The message ids carve-dump reports for the database; none of SQLite's own tables, none live.
std::set<int> CarvedMessages(const std::string& path, const std::set<int>& deleted) {
    const std::vector<std::string> lines = OutputLines(std::string(RECORY_CARVE_DUMP) + " '" + path + "' 2>/dev/null");
    EXPECT_FALSE(lines.empty());
    std::set<int> found;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("\"table\":\"sqlite_"), std::string::npos) << line;
        const size_t at = line.find("\"Message\":\"msg ");
        if (at == std::string::npos) continue;
        const int id = std::atoi(line.c_str() + at + 15);
        EXPECT_TRUE(deleted.count(id)) << "a copy of a live message: " << line;
        found.insert(id);
    }
    return found;
}

}  // namespace
#endif

TEST(CarveDump, FindsEveryDeletedMessageAndNoLiveCopyNorSqliteTable) {
#ifndef RECORY_CARVE_DUMP
    GTEST_SKIP() << "built without the developer tools";
#else
    const TempDir dir("carve-dump");
    const std::string path = (dir / "chat.db").string();
    const std::set<int> deleted = {2, 3, 4, 17, 40, 41, 99, 126, 127, 150, 200, 201, 299};
    WriteChat(path, deleted);
    EXPECT_EQ(CarvedMessages(path, deleted), deleted);
#endif
}

// Deleted in the log with secure delete on: only the page versions the log superseded keep
// them. The database and its log are only read; nothing is written beside them.
TEST(CarveDump, ReadsADatabaseWithItsLogAndThePageVersionsItSuperseded) {
#ifndef RECORY_CARVE_DUMP
    GTEST_SKIP() << "built without the developer tools";
#else
    const TempDir dir("carve-dump-wal");
    const std::string path = (dir / "chat.db").string();
    const std::set<int> inFile = {2, 3, 4}, inLog = {50, 51, 52, 53, 180, 300};
    WriteChat(path, inFile);
    std::string sql = "DELETE FROM Chat_1 WHERE MesLocalID IN (";
    for (int id : inLog) sql += std::to_string(id) + (id == *inLog.rbegin() ? ")" : ",");
    ASSERT_TRUE(PhoneDatabaseBuilder::CommitToLog(path, {sql}, true));
    auto files = [&] {
        std::map<std::string, std::vector<uint8_t>> bytes;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            bytes[e.path().filename().string()] = carvertest::ReadFileBytes(e.path().string());
        return bytes;
    };
    const auto before = files();
    ASSERT_TRUE(before.count("chat.db-wal"));
    std::set<int> deleted = inFile;
    deleted.insert(inLog.begin(), inLog.end());
    EXPECT_EQ(CarvedMessages(path, deleted), deleted);
    EXPECT_EQ(files(), before);
#endif
}
