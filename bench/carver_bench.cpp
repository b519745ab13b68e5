// Carver benchmark: builds a message database of about 100 MB as a phone keeps it (several
// conversations), deletes about a quarter of it (an old range, whole conversations and single
// messages), then times one ScanTable of the message table. Prints MB/s, recall of the deleted
// rows whose bytes are still in the file (per kind of deletion), precision and peak memory, and
// writes the carved rows as JSON lines. Usage: carver_bench [work folder] [size in MB] [workload];
// with NO_LIVE=1 in the environment, carved copies of live rows are not dropped. The workload
// "chat" is a chat database instead (many conversation tables of one shape whose integer key is
// the second column, short messages, every 9th deleted), "chat-deletions" such a store of short
// conversations with the newest messages and whole conversations deleted (CarverChatWorkloads.h),
// "wal" the message table with a few hundred messages deleted only in its write-ahead log with
// secure delete on, read from the private copy as the scan reads it (see WalWorkload);
// "wal-large" every table of such a database whose log holds thousands of small transactions,
// about 2.5 times the database's size, against the same database folded (see WalLargeLogWorkload).
#include "AffinityCarver.h"
#include "BenchMeasure.h"
#include "BenchWords.h"
#include "CarverChatWorkloads.h"
#include "CarvedRecordJson.h"
#include "CarverTestDb.h"
#include "OlderPageVersions.h"
#include "WalDatabaseCopy.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>

using carvertest::Value;

namespace {

// A new folder under the temporary folder for the workload and its JSON lines, kept after the run.
std::string NewWorkFolder() {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("carver-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

const char* kSchema =
    "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country TEXT,"
    " service TEXT NOT NULL, uncanonicalized_id TEXT);"
    "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT,"
    " replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT,"
    " attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, account TEXT,"
    " account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered INTEGER,"
    " is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0,"
    " is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,"
    " cache_roomnames TEXT, group_title TEXT);"
    "CREATE INDEX message_idx_handle ON message(handle_id, date);";

constexpr int kConversations = 60;
enum DeleteKind { kOldRange, kConversation, kSingle, kKinds };
const char* kKindNames[] = {"old range", "whole conversations", "single messages"};

struct Truth {
    int64_t rowid;
    DeleteKind kind;
    std::vector<Value> stored;
    std::vector<uint8_t> bytes;  // serial types + body as stored
    size_t guidAt;               // where the guid begins in bytes
    bool present = false;
};

std::string Guid(std::mt19937_64& rng) {
    static const char* kHex = "0123456789ABCDEF";
    std::string g;
    for (int i = 0; i < 36; ++i) g.push_back(i == 8 || i == 13 || i == 18 || i == 23 ? '-' : kHex[rng() % 16]);
    return g;
}

std::vector<Value> MakeMessage(std::mt19937_64& rng, int64_t rowid, int64_t handle) {
    const std::string text = Words(rng, 10, 240);
    std::string body = "\x04\x0bstreamtyped";
    body += std::string("\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString", 25) + text;
    const int64_t date = (int64_t{500000000} + rowid * 600) * 1000000000;
    const bool fromMe = rng() % 2;
    return {Guid(rng), text, int64_t{0}, std::monostate{}, handle, std::monostate{}, std::monostate{},
            body, int64_t{10}, int64_t{0}, std::string(rng() % 3 ? "iMessage" : "SMS"),
            std::string("e:owner@example.com"), Guid(rng), int64_t{0}, date, fromMe ? int64_t{0} : date + 90,
            date + 4, int64_t{1}, int64_t{1}, int64_t{0}, int64_t{fromMe}, int64_t{0}, int64_t{!fromMe},
            std::monostate{}, std::monostate{}};
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Processor time of this thread: on a loaded machine it shows what one core does.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using chatbench::ScanTiming;

// Writes the schema, the conversations' handles and messages until the file reaches about
// targetMb (one transaction); the messages' stored values by rowid.
std::map<int64_t, std::vector<Value>> WriteMessages(sqlite3* db, const std::string& path, double targetMb) {
    std::mt19937_64 rng(20240611);
    carvertest::Exec(db, kSchema);
    carvertest::Exec(db, "BEGIN;");
    for (int h = 1; h <= kConversations; ++h)
        carvertest::InsertRow(db, "handle", {int64_t{h}, "+4479" + std::to_string(10000000 + h * 7919), std::string("gb"),
                                             std::string("iMessage"), std::monostate{}});
    std::map<int64_t, std::vector<Value>> all;
    for (int64_t rows = 1;; ++rows) {
        const int64_t handle = 1 + static_cast<int64_t>(rng() % kConversations);
        auto stored = MakeMessage(rng, rows, handle);
        std::vector<Value> row{rows};
        row.insert(row.end(), stored.begin(), stored.end());
        carvertest::InsertRow(db, "message", row);
        all.emplace(rows, std::move(stored));
        if (rows % 4096 == 0 && std::filesystem::file_size(path) > targetMb * 1e6 * 0.97) break;
    }
    carvertest::Exec(db, "COMMIT;");
    return all;
}

// Opens the database, builds the live-cell map and times the ScanTable of each table (every
// table of the schema but SQLite's own when none is named); nullopt when it does not open.
std::optional<ScanTiming> TimedScanOf(AffinityCarver& carver, const std::string& path, std::vector<std::string> tables) {
    carver.SetDropLiveCopies(std::getenv("NO_LIVE") == nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    if (!carver.OpenDatabase(path, false) || !carver.BuildLiveCellMap()) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return std::nullopt;
    }
    if (tables.empty()) {
        std::vector<TableInfo> schema;
        carver.ListTables(schema);
        for (const TableInfo& t : schema)
            if (t.pszName.rfind("sqlite_", 0) != 0) tables.push_back(t.pszName);
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    for (const std::string& table : tables) carver.ScanTable(table);
    const double cpu = ThreadCpuSeconds() - cpu0;
    return ScanTiming{Seconds(t0, t1), Seconds(t1, std::chrono::steady_clock::now()), cpu};
}

std::optional<ScanTiming> TimedScan(AffinityCarver& carver, const std::string& path, const std::string& table) {
    return TimedScanOf(carver, path, {table});
}

// Counts the carved records of the message table against the messages deleted (by guid): how
// many were reported, how many of them were a deleted message whole, which messages were found.
struct DeletedMessageTally {
    explicit DeletedMessageTally(const std::unordered_map<std::string, std::vector<Value>>& byGuid) : deleted(byGuid) {}

    const std::unordered_map<std::string, std::vector<Value>>& deleted;
    size_t reported = 0, correct = 0;
    std::set<std::string> found;

    void operator()(const AffinityCarver& carver, const CarvedRecord& r) {
        if (carver.TableName() != "message") return;
        ++reported;
        if (r.nColumns < 2 || r.pKinds[1] != sqlitefmt::kKindText) return;
        const auto it = deleted.find(r.pValues[1].bytes);
        if (it == deleted.end()) return;
        std::vector<Value> got;
        for (int32_t i = 1; i < r.nColumns; ++i) got.push_back(carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
        if (got != carvertest::AsCarved(it->second)) return;
        ++correct;
        found.insert(it->first);
    }
    void Print() const {
        std::printf("recall %.3f (%zu of %zu); precision %.3f (%zu correct of %zu reported)",
                    deleted.empty() ? 0.0 : double(found.size()) / deleted.size(), found.size(), deleted.size(),
                    reported ? double(correct) / reported : 0.0, correct, reported);
    }
};

// WAL workload: the message table written to a database file, then a few hundred messages
// deleted in its write-ahead log with secure delete on, one transaction each (two whole
// conversations and every 50th message), as a phone in use leaves it. The private copy is made
// as the scan makes it (log folded in, superseded page versions kept) and carved; recall and
// precision with and without the older versions.
int WalWorkload(const std::string& dir, double targetMb) {
    const std::string path = dir + "/sms-wal.db";
    std::map<int64_t, std::vector<Value>> all;
    std::unordered_map<std::string, std::vector<Value>> deleted;  // by guid
    {
        auto db = carvertest::CreateDatabase(path, 4096);
        all = WriteMessages(db.get(), path, targetMb);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        carvertest::Exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA secure_delete=ON;");
        const std::set<int64_t> goneConversations{7, 23};
        for (auto& [rowid, stored] : all) {
            const bool gone = goneConversations.count(std::get<int64_t>(stored[4])) || rowid % 50 == 0;
            if (gone) deleted.emplace(std::get<std::string>(stored[0]), stored);
        }
        for (int64_t handle : goneConversations)
            carvertest::Exec(db.get(), "DELETE FROM message WHERE handle_id=" + std::to_string(handle));
        for (const auto& [rowid, stored] : all) {
            if (rowid % 50 == 0 && deleted.count(std::get<std::string>(stored[0])))
                carvertest::Exec(db.get(), "DELETE FROM message WHERE ROWID=" + std::to_string(rowid));
        }
    }
    const double logMb = std::filesystem::file_size(path + "-wal") / 1e6;
    const std::string work = dir + "/wal-work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::optional<std::string> copy;
    const double foldSeconds = bench::Timed([&] { CopyDatabaseWithWal({path, path + "-wal", {}}, work, "folded.db"); });
    const double copySeconds = bench::Timed([&] {
        copy = CopyDatabaseWithWal({path, path + "-wal", {}}, work, "copy.db", OlderPages::Keep);
    });
    if (!copy) return 1;
    std::printf("workload: wal, %zu messages, %zu deleted in the log (secure delete on), database %.1f MB, log %.1f MB\n",
                all.size(), deleted.size(), std::filesystem::file_size(path) / 1e6, logMb);
    for (const bool older : {false, true}) {
        if (!older) std::filesystem::rename(OlderPagesPath(*copy), *copy + ".kept");
        else std::filesystem::rename(*copy + ".kept", OlderPagesPath(*copy));
        DeletedMessageTally tally(deleted);
        IParserOwner owner;
        AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                              [&](const AffinityCarver& c, const CarvedRecord& r, int64_t) { tally(c, r); });
        const auto timing = TimedScan(carver, *copy, "message");
        if (!timing) return 1;
        if (older) {
            std::printf("private copy with the log folded in: %.3f s; and %zu older page versions kept: %.3f s\n",
                        foldSeconds, carver.OlderVersions().size(), copySeconds);
        }
        std::printf("%s: ScanTable(message) %.3f s (processor time %.3f s); ",
                    older ? "with the older page versions" : "the copy's own pages only", timing->wall, timing->cpu);
        tally.Print();
        std::printf("; %llu live copies dropped\n", static_cast<unsigned long long>(carver.DroppedLiveCopies()));
    }
    return 0;
}

// The conversations, their joins and the attachments (every 10th message has one) beside the
// messages, as phones keep them.
const char* kChatTables =
    "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER,"
    " state INTEGER, chat_identifier TEXT, service_name TEXT, display_name TEXT);"
    "CREATE TABLE chat_handle_join (chat_id INTEGER, handle_id INTEGER, UNIQUE(chat_id, handle_id));"
    "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER, PRIMARY KEY (chat_id, message_id));"
    "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, filename TEXT,"
    " mime_type TEXT, total_bytes INTEGER);"
    "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER, UNIQUE(message_id, attachment_id));"
    "INSERT INTO chat SELECT ROWID, 'SMS;-;' || id, 45, 3, id, 'SMS', NULL FROM handle;"
    "INSERT INTO chat_handle_join SELECT ROWID, ROWID FROM handle;"
    "INSERT INTO chat_message_join SELECT handle_id, ROWID FROM message;"
    "INSERT INTO attachment SELECT ROWID / 10, 'at-' || guid, '~/Library/SMS/Attachments/' || ROWID || '.jpg',"
    " 'image/jpeg', ROWID * 1000 FROM message WHERE ROWID % 10 = 0;"
    "INSERT INTO message_attachment_join SELECT ROWID, ROWID / 10 FROM message WHERE ROWID % 10 = 0;";

// Large-log workload: the message database (with its conversations and attachments) whose
// write-ahead log holds the phone's last weeks of use: thousands of small transactions, each a
// new message in and an older one deleted (secure delete on), until the log is about 2.5 times
// the database. Every table is carved, as carve-dump and the parsers that read several tables
// of one database do, from the same database folded (no older versions) and from the private
// copy as the scan makes it (older versions kept); times, recall and precision of the deleted
// messages, and the ratio of the times.
int WalLargeLogWorkload(const std::string& dir, double targetMb) {
    const std::string path = dir + "/sms-wal-large.db";
    std::unordered_map<std::string, std::vector<Value>> deleted;  // by guid
    size_t transactions = 0;
    {
        auto db = carvertest::CreateDatabase(path, 4096);
        std::map<int64_t, std::vector<Value>> all = WriteMessages(db.get(), path, targetMb);
        carvertest::Exec(db.get(), kChatTables);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        carvertest::Exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA secure_delete=ON;"
                                   " PRAGMA synchronous=OFF;");
        std::mt19937_64 rng(20240613);
        int64_t next = all.rbegin()->first + 1;
        const std::string log = path + "-wal";
        while (!std::filesystem::exists(log) || std::filesystem::file_size(log) < 2.5 * targetMb * 1e6) {
            const int64_t handle = 1 + static_cast<int64_t>(rng() % kConversations);
            std::vector<Value> row{next};
            for (Value& v : MakeMessage(rng, next, handle)) row.push_back(std::move(v));
            const auto victim = all.find(1 + static_cast<int64_t>(rng() % all.size()));
            const std::string rowid = std::to_string(victim->first);
            carvertest::Exec(db.get(), "BEGIN;");
            carvertest::InsertRow(db.get(), "message", row);
            carvertest::Exec(db.get(), "INSERT INTO chat_message_join VALUES(" + std::to_string(handle) + "," +
                                           std::to_string(next++) + ");");
            if (deleted.emplace(std::get<std::string>(victim->second[0]), victim->second).second) {
                carvertest::Exec(db.get(), "DELETE FROM message WHERE ROWID=" + rowid +
                                               "; DELETE FROM chat_message_join WHERE message_id=" + rowid +
                                               "; DELETE FROM message_attachment_join WHERE message_id=" + rowid + ";");
            }
            carvertest::Exec(db.get(), "COMMIT;");
            ++transactions;
        }
    }
    const uint64_t logBytes = std::filesystem::file_size(path + "-wal");
    const std::string work = dir + "/wal-large-work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const auto folded = CopyDatabaseWithWal({path, path + "-wal", {}}, work, "folded.db");
    const auto copy = CopyDatabaseWithWal({path, path + "-wal", {}}, work, "copy.db", OlderPages::Keep);
    if (!folded || !copy) return 1;
    std::printf("workload: wal-large, %zu transactions in the log (%llu frames, %.1f MB), %zu messages deleted there "
                "(secure delete on), database %.1f MB folded\n",
                transactions, static_cast<unsigned long long>((logBytes - 32) / (24 + 4096)), logBytes / 1e6,
                deleted.size(), std::filesystem::file_size(*folded) / 1e6);
    double foldedCpu = 0;
    for (const std::string* file : {&*folded, &*copy}) {
        DeletedMessageTally tally(deleted);
        IParserOwner owner;
        AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                              [&](const AffinityCarver& c, const CarvedRecord& r, int64_t) { tally(c, r); });
        const auto timing = TimedScanOf(carver, *file, {});
        if (!timing) return 1;
        if (file == &*folded) foldedCpu = timing->cpu;
        std::printf("%s (%zu older page versions): every table %.3f s (processor time %.3f s, %.1f times the folded "
                    "database's); messages: ",
                    file == &*folded ? "the same database folded" : "the private copy as the scan reads it",
                    carver.OlderVersions().size(), timing->wall, timing->cpu, foldedCpu > 0 ? timing->cpu / foldedCpu : 0.0);
        tally.Print();
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : NewWorkFolder();
    const double targetMb = argc > 2 ? std::atof(argv[2]) : 100.0;
    std::filesystem::create_directories(dir);
    const std::string workload = argc > 3 ? argv[3] : "";
    if (workload == "chat") {
        return chatbench::RunChatWorkload(workload, chatbench::BuildChatStore(dir, targetMb, 400, 0, chatbench::EveryNinth),
                                          TimedScan);
    }
    if (workload == "chat-deletions") {
        // 90 messages a conversation: keys stay below 128, so a freed cell's header covers the
        // first serial type. About 5 kB a conversation.
        const int tables = std::max(40, static_cast<int>(targetMb * 200));
        return chatbench::RunChatWorkload(
            workload, chatbench::BuildChatStore(dir, targetMb, tables, 90, chatbench::NewestAndWholeConversations),
            TimedScan);
    }
    if (workload == "wal") return WalWorkload(dir, targetMb);
    if (workload == "wal-large") return WalLargeLogWorkload(dir, targetMb);
    const std::string path = dir + "/sms.db";

    // --- build -----------------------------------------------------------------------------
    auto t0 = std::chrono::steady_clock::now();
    std::unordered_map<std::string, Truth> truth;  // guid -> deleted row
    int64_t rows = 0;
    {
        auto db = carvertest::CreateDatabase(path, 4096);
        const std::set<int64_t> goneConversations{3, 17, 29, 41, 52};
        std::map<int64_t, std::vector<Value>> all = WriteMessages(db.get(), path, targetMb);
        rows = static_cast<int64_t>(all.size());
        const int64_t oldEnd = rows * 8 / 100;
        for (auto& [rowid, stored] : all) {
            DeleteKind kind = kKinds;
            const int64_t handle = std::get<int64_t>(stored[4]);
            if (rowid <= oldEnd) kind = kOldRange;
            else if (goneConversations.count(handle)) kind = kConversation;
            else if ((static_cast<uint64_t>(rowid) * 2654435761u) % 1000 < 120) kind = kSingle;
            if (kind == kKinds) continue;
            Truth t{rowid, kind, stored, carvertest::StoredRecordBytes(stored), 0};
            const std::string& guid = std::get<std::string>(stored[0]);
            t.guidAt = static_cast<size_t>(std::search(t.bytes.begin(), t.bytes.end(), guid.begin(), guid.end()) - t.bytes.begin());
            truth.emplace(guid, std::move(t));
        }
        carvertest::Exec(db.get(), "DELETE FROM message WHERE ROWID <= " + std::to_string(oldEnd) + ";");
        carvertest::Exec(db.get(), "DELETE FROM message WHERE handle_id IN (3,17,29,41,52);");
        carvertest::Exec(db.get(), "DELETE FROM message WHERE (ROWID * 2654435761) % 1000 < 120;");
    }
    auto t1 = std::chrono::steady_clock::now();
    const auto file = carvertest::ReadFileBytes(path);
    const double mb = file.size() / 1e6;

    // --- which deleted rows are still physically present ---------------------------------------
    size_t presentByKind[kKinds] = {}, deletedByKind[kKinds] = {};
    for (auto& [guid, t] : truth) ++deletedByKind[t.kind];
    for (size_t i = 0; i + 36 <= file.size(); ++i) {
        if (file[i + 8] != '-' || file[i + 13] != '-' || file[i + 18] != '-' || file[i + 23] != '-') continue;
        auto it = truth.find(std::string(reinterpret_cast<const char*>(&file[i]), 36));
        if (it == truth.end() || it->second.present || i < it->second.guidAt) continue;
        const size_t start = i - it->second.guidAt;
        const auto& b = it->second.bytes;
        if (start + b.size() <= file.size() && std::equal(b.begin(), b.end(), file.begin() + start)) {
            it->second.present = true;
            ++presentByKind[it->second.kind];
        }
    }

    // --- carve -------------------------------------------------------------------------------
    std::ofstream jsonl(dir + "/carved.jsonl", std::ios::binary);
    size_t reported = 0, correct = 0, rowidsRight = 0, rowidsWrong = 0;
    std::set<std::string> foundGuids;
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                          [&](const AffinityCarver& c, const CarvedRecord& r, int64_t rowid) {
                              ++reported;
                              jsonl << CarvedRecordJson(path, c.TableName(), c.Columns(), r, rowid) << '\n';
                              if (r.nColumns < 2 || r.pKinds[1] != sqlitefmt::kKindText) return;
                              auto it = truth.find(r.pValues[1].bytes);
                              if (it == truth.end()) return;
                              std::vector<Value> got;
                              for (int32_t i = 1; i < r.nColumns; ++i) got.push_back(carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
                              if (got != carvertest::AsCarved(it->second.stored)) return;
                              ++correct;
                              foundGuids.insert(it->first);
                              if (rowid == it->second.rowid) ++rowidsRight;
                              else if (rowid != 0) ++rowidsWrong;
                          });
    const auto timing = TimedScan(carver, path, "message");
    if (!timing) return 1;
    jsonl.close();

    size_t foundPresent[kKinds] = {}, foundAny[kKinds] = {};
    for (auto& [guid, t] : truth) {
        if (!foundGuids.count(guid)) continue;
        ++foundAny[t.kind];
        if (t.present) ++foundPresent[t.kind];
    }
    size_t present = 0, found = 0;
    for (int k = 0; k < kKinds; ++k) present += presentByKind[k], found += foundPresent[k];
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);

    std::printf("workload: message table, %lld rows, %zu deleted (%.1f%%), database %.1f MB, page size 4096\n",
                static_cast<long long>(rows), truth.size(), 100.0 * truth.size() / rows, mb);
    std::printf("build %.1f s; live-cell map %.3f s\n", Seconds(t0, t1), timing->map);
    std::printf("ScanTable(message): %.3f s, %.1f MB/s (processor time %.3f s, %.1f MB/s)\n", timing->wall,
                mb / timing->wall, timing->cpu, mb / timing->cpu);
    for (int k = 0; k < kKinds; ++k)
        std::printf("  %-20s deleted %6zu, bytes present %6zu, found %6zu (recall %.3f)\n", kKindNames[k],
                    deletedByKind[k], presentByKind[k], foundPresent[k],
                    presentByKind[k] ? double(foundPresent[k]) / presentByKind[k] : 0.0);
    std::printf("recall over present rows: %.3f (%zu of %zu); deleted rows found overall: %zu of %zu\n",
                present ? double(found) / present : 0.0, found, present, foundGuids.size(), truth.size());
    std::printf("precision: %.3f (%zu correct of %zu reported; %llu live copies dropped)\n",
                reported ? double(correct) / reported : 0.0, correct, reported,
                static_cast<unsigned long long>(carver.DroppedLiveCopies()));
    std::printf("rowids: %zu right, %zu wrong, rest unknown\n", rowidsRight, rowidsWrong);
    std::printf("peak RSS %.1f MB; JSON lines in %s/carved.jsonl\n", ru.ru_maxrss / 1024.0, dir.c_str());
    return 0;
}
