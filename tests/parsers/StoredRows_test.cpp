// A parser reads only the rows a database's tables store, and a live read that fails is told and
// loses no live row: an object a parser queries whose rows SQLite would compute (a view, a
// virtual table, a computed column) is read from a copy of the stored rows, or as empty; a read
// that met damage SQL could not read past is read again from that copy.
#include "BackupFileGroup.h"
#include "CSMS.h"
#include "PhoneParserBase.h"
#include "EngineLogCapture.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLive = 27, kDeleted = 8;

// The messages a run of the message parser gives: text -> times given live, and deleted.
struct Given {
    std::map<std::string, int> live, deleted;
};

Given RunMessages(ParserScan& scan) {
    CScanManager& engine = scan.Engine();
    Watchdog watchdog([&engine] { engine.Stop(); });
    CSMS(&engine).Run();
    EXPECT_FALSE(watchdog.Finish()) << "the scan ran until the watchdog stopped it";
    Given given;
    for (const SmsThreadNode& t : engine.SmsList)
        for (const SmsMessageNode& m : t.MessageList) ++(m.bDelete ? given.deleted : given.live)[m.sText];
    return given;
}

std::string Text(int i) { return "message " + std::to_string(i) + " about the plans for the weekend"; }

// sms.db of kLive live messages and kDeleted deleted ones over three handles; every live row was
// rewritten longer, so that its older copy lies in the free space, as phones leave them.
std::filesystem::path WriteMessages(ParserScan& scan) {
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550101"}, {2, "+14155550102"}, {3, "+14155550103"}};
    for (int i = 0; i < kLive + kDeleted; ++i)
        db.messages.push_back({Text(i), kApple0 + i * 60, i % 2 == 0, 1 + i % 3, "", i >= kLive});
    db.updateSql = {"UPDATE message SET subject = 'a subject that makes the row longer'"};
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

std::map<std::string, int> AllLive() {
    std::map<std::string, int> live;
    for (int i = 0; i < kLive; ++i) live[Text(i)] = 1;
    return live;
}

}  // namespace

// An object a parser queries whose rows SQLite would compute is never computed: the message
// table made a view (of made-up rows, or of the real rows many times over), or its text a
// computed column, is read from a copy of the rows the tables store, where the view is none and
// the computed column is empty; the log says so. A computed column the parser does not read
// costs nothing: every message is read from the copy as it is stored. Before, the parser read
// every row the view or the column made up.
TEST(StoredRows, AParserReadsOnlyTheRowsATableStores) {
    struct Case {
        const char* what;
        std::vector<std::string> sql;
        const char* logged;
        std::map<std::string, int> live;
    };
    const Case cases[] = {
        {"a view of made-up rows",
         {"DROP TABLE message",
          "CREATE VIEW message AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300) "
          "SELECT x AS ROWID, 'g' || x AS guid, 'made up ' || x AS text, 1 AS handle_id, x AS date, "
          "0 AS is_from_me FROM c"},
         ": the view message is not read as SQLite would compute it",
         {}},
        {"a view of the real rows many times over",
         {"ALTER TABLE message RENAME TO stored",
          "CREATE VIEW message AS SELECT s.ROWID, s.guid, s.text, s.handle_id, s.date, s.is_from_me "
          "FROM stored s, stored, stored"},
         ": the view message is not read as SQLite would compute it",
         {}},
        {"its text a computed column",
         {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(replace(sql, 'text TEXT,', "
          "'stored_text TEXT,'), 'is_sent INTEGER DEFAULT 0)', 'is_sent INTEGER DEFAULT 0, "
          "text AS (''made up '' || guid) VIRTUAL)') WHERE name = 'message'"},
         ": the table message, whose column text SQLite computes, is not read as SQLite would compute it",
         {}},
        {"a computed column the parser does not read",
         {"PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'is_sent INTEGER DEFAULT 0)', "
          "'is_sent INTEGER DEFAULT 0, made_up AS (''made up '' || guid) VIRTUAL)') WHERE name = 'message'"},
         ": the table message, whose column made_up SQLite computes, is not read as SQLite would compute it",
         AllLive()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan scan(10);
        const auto file = WriteMessages(scan);
        ASSERT_TRUE(PhoneDatabaseBuilder::Apply(file, c.sql));
        EngineLogCapture log;
        const Given given = RunMessages(scan);
        EXPECT_EQ(given.live, c.live);
        for (const auto& [text, times] : given.deleted) EXPECT_EQ(text.rfind("made up", 0), std::string::npos) << text;
        EXPECT_TRUE(log.Has(c.logged)) << testing::PrintToString(log.Lines());
    }
}

// A database that holds no such object is read from itself, as it is: no copy is made.
TEST(StoredRows, AWholeDatabaseOfTablesIsReadAsItIs) {
    ParserScan scan(10);
    WriteMessages(scan);
    EngineLogCapture log;
    const Given given = RunMessages(scan);
    EXPECT_EQ(given.live, AllLive());
    EXPECT_FALSE(log.Has("copy")) << testing::PrintToString(log.Lines());
}

// An index of the message table that names a row the table no longer holds (a delete the index
// missed; the pages read whole) never turns live rows into deleted ones: the table's rows are read
// from its own b-tree, and the log names the index. Before, SQLite's ordered read went through
// the index and ended part-way; earlier still, the messages past that point were lost from the
// live ones and their older copies came back from the carver as deleted.
TEST(StoredRows, AFailedLiveReadIsToldAndKeepsTheLiveRowsLive) {
    ParserScan scan(10);
    const auto file = WriteMessages(scan);
    // The index is made a spare table's while a row is deleted, so that it keeps the row's entry.
    const std::string index = "CREATE INDEX message_idx_handle_id ON %s(handle_id)";
    auto indexOn = [&](const std::string& table) {
        std::string sql = index;
        sql.replace(sql.find("%s"), 2, table);
        return "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = '" + sql + "', tbl_name = '" + table +
               "' WHERE name = 'message_idx_handle_id'";
    };
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(
        file, {"CREATE TABLE spare(handle_id INTEGER)", "CREATE INDEX message_idx_handle_id ON message(handle_id)"}));
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(file, {indexOn("spare")}));
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(file, {"DELETE FROM message WHERE text = '" + Text(kLive - 2) + "'"}));
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(file, {indexOn("message")}));

    EngineLogCapture log;
    const Given given = RunMessages(scan);
    std::map<std::string, int> live = AllLive();
    live.erase(Text(kLive - 2));
    EXPECT_EQ(given.live, live);
    for (int i = 0; i < kLive; ++i) {
        if (i == kLive - 2) continue;
        EXPECT_EQ(given.deleted.count(Text(i)), 0u) << "live message " << i << " given as deleted";
    }
    EXPECT_TRUE(log.Has(file.filename().string() + ", index message_idx_handle_id: lists " + std::to_string(kLive) +
                        " entries, but its table message holds " + std::to_string(kLive - 1) + " rows"))
        << testing::PrintToString(log.Lines());
}

namespace {

// A parser of one query over sms.db's message table that carves the table too, every value taken.
class OneQueryParser : public PhoneParserBase {
public:
    OneQueryParser(CScanManager* engine, std::string query) : PhoneParserBase(engine, 0), m_query(std::move(query)) {}

    void Run() {
        if (!OpenPhoneDatabase(kGroupMessages, "/var/mobile/Library/SMS/sms.db")) return;
        ReadLiveTable(pDb.get(), "message", "", m_query, [this](const LiveRow&) { ++live; });
        BuildLiveCellMap();
        ScanTable("message");
        Close();
    }
    int live = 0, carved = 0;

protected:
    bool BindColumns() override { return true; }
    bool OnRecordRecovered(CarvedRecord&, int64_t) override { return ++carved > 0; }
    bool AcceptColumn(int32_t, uint32_t, CarvedValue&, uint32_t) override { return true; }

private:
    std::string m_query;
};

}  // namespace

// A parser whose query cannot run on the table's schema says so with SQLite's reason, though the
// carver recovered deleted rows of the table. Before, the line was skipped once the carver had
// recovered anything, and nothing told that no live row was read.
TEST(StoredRows, AQueryThatCannotRunIsToldWhateverTheCarverFinds) {
    ParserScan scan(10);
    const auto file = WriteMessages(scan);
    EngineLogCapture log;
    OneQueryParser parser(&scan.Engine(), "SELECT handle_id, no_such_column FROM %T");
    parser.Run();
    EXPECT_EQ(parser.live, 0);
    EXPECT_GT(parser.carved, 0);
    EXPECT_TRUE(log.Has(file.filename().string() + " yields no rows: no such column: no_such_column"))
        << testing::PrintToString(log.Lines());
}
