#include "BackupFileGroup.h"
#include "CAddressBook.h"
#include "CSMS.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "ParserScan.h"
#include "PhoneDatabaseBuilder.h"
#include "ProcessCost.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace {

struct Message {
    bool deleted;
    bool fromMe;
    std::string text;
    int64_t time;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{" << m.deleted << ", " << m.fromMe << ", " << m.text << ", " << m.time << "}";
}

struct Thread {
    bool deleted;
    std::string address, name;
    int32_t handleId;
    std::vector<Message> messages;
    bool operator==(const Thread&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Thread& t) {
    out << "{" << t.deleted << ", " << t.address << ", " << t.name << ", " << t.handleId << ", [";
    for (const Message& m : t.messages) out << m;
    return out << "]}";
}

std::vector<Thread> Threads(const CScanManager& engine) {
    std::vector<Thread> threads;
    for (const SmsThreadNode& t : engine.SmsList) {
        Thread thread{t.bDelete != 0, t.sAddress, t.sName, t.nHandleId, {}};
        for (const SmsMessageNode& m : t.MessageList)
            thread.messages.push_back({m.bDelete != 0, m.nType != 0, m.sText, m.lDataTime});
        threads.push_back(std::move(thread));
    }
    return threads;
}

// SQLite overwrites the first four bytes of a freed cell (length, rowid, header length, key)
// with its free-block header; a cell that was moved rather than freed keeps them. Writes them
// back for the freed handle row whose id and service are given, as such a copy would have them.
void RestoreHandleCellPrefix(const std::filesystem::path& file, int64_t rowid, const std::string& id,
                             const std::string& service) {
    std::string bytes = ReadFileText(file);
    // Serial types: id text, country "us", service text, NULL uncanonicalized_id; then the id.
    std::string pattern;
    pattern += char(13 + 2 * id.size());
    pattern += char(17);
    pattern += char(13 + 2 * service.size());
    pattern += char(0);
    pattern += id;
    const size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(pattern, at + 1), std::string::npos);
    const size_t header = 6;  // its own length byte, the key's NULL and four serial types
    bytes[at - 4] = char(header + id.size() + 2 + service.size());
    bytes[at - 3] = char(rowid);
    bytes[at - 2] = char(header);
    bytes[at - 1] = char(0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void RunContacts(ParserScan& scan) {
    phonedb::AddressBookDatabase book;
    book.persons = NamedContacts();
    ASSERT_TRUE(phonedb::WriteAddressBook(scan.Place(kGroupAddressBook, phonedb::kAddressBookDb), book));
    ASSERT_TRUE(CAddressBook(&scan.Engine()).Run());
}

constexpr int64_t kNano = 1000000000;

}  // namespace

TEST(CSMS, HandleLayoutReadsCarvesJoinsAndOrders) {
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.layout = phonedb::SmsLayout::Handle;
    db.handles = {
        {1, "+86 138-1234-5678", "SMS", "cn", false},
        {2, "friend@example.com", "iMessage", "us", false},  // no digits: the address stays
        {3, "+1 (415) 555-0100", "SMS", "us", false},
        {4, "anna1990@example.com", "iMessage", "us", false},  // digits in an e-mail: kept whole too
        {7, "+86 137 0000 2222", "SMS", "cn", true},         // carved: names its deleted message
        {8, "+1 650 555 0188", "iMessage", "us", true},      // carved, not an SMS handle: ignored
    };
    db.messages = {
        {"Hello", kApple0 + 100, false, 1, "", false},
        {"Hi back", (kApple0 + 200) * kNano + 123456789, true, 1, "", false},  // nanoseconds
        {"Deleted one", kApple0 + 150, false, 1, "", true},
        {"mail message", kApple0 + 300, false, 2, "", false},
        {"to bob", kApple0 + 400, true, 3, "", false},  // rewritten below: its old copy stays behind
        {"mail with digits", kApple0 + 450, false, 4, "", false},
        {"gone handle", kApple0 + 500, false, 7, "", true},
        {"no handle row", kApple0 + 600, false, 9, "", true},
        {"not an sms handle", kApple0 + 700, false, 8, "", true},
        {"handle zero", kApple0 + 800, false, 0, "", false},
        {"handle zero deleted", kApple0 + 900, false, 0, "", true},
    };
    db.updateSql = {"UPDATE message SET subject='a longer subject line' WHERE text='to bob'"};
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
    RestoreHandleCellPrefix(file, 7, "+86 137 0000 2222", "SMS");
    RestoreHandleCellPrefix(file, 8, "+1 650 555 0188", "iMessage");
    RunContacts(scan);

    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CSMS(&engine).Run());
    const std::vector<Thread> threads = Threads(engine);

    // The conversations with deleted messages come first (their order follows the carver's).
    ASSERT_EQ(threads.size(), 7u);
    const Thread anna{true, "13812345678", "Lee Anna", 1,
                      {{true, false, "Deleted one", kUnix0 + 150},
                       {false, true, "Hi back", kUnix0 + 200},
                       {false, false, "Hello", kUnix0 + 100}}};
    const std::vector<Thread> deleted = {
        anna,
        {true, "13700002222", "", 7, {{true, false, "gone handle", kUnix0 + 500}}},
        {true, "", "", 9, {{true, false, "no handle row", kUnix0 + 600}}},
        {true, "", "", 8, {{true, false, "not an sms handle", kUnix0 + 700}}},
    };
    for (const Thread& t : deleted)
        EXPECT_NE(std::find(threads.begin(), threads.begin() + 4, t), threads.begin() + 4) << t;
    // The live-only conversations keep their order; the old copy of "to bob" is not listed again.
    EXPECT_EQ(threads[4], (Thread{false, "friend@example.com", "", 2, {{false, false, "mail message", kUnix0 + 300}}}));
    EXPECT_EQ(threads[5], (Thread{false, "14155550100", "Stone Bob", 3, {{false, true, "to bob", kUnix0 + 400}}}));
    EXPECT_EQ(threads[6],
              (Thread{false, "anna1990@example.com", "", 4, {{false, false, "mail with digits", kUnix0 + 450}}}));
}

TEST(CSMS, AddressLayoutReadsAndCarves) {
    ParserScan scan(4);
    phonedb::SmsDatabase db;
    db.layout = phonedb::SmsLayout::Address;
    db.messages = {
        {"old hello", kUnix0 + 10, false, 0, "+86 138 1234 5678", false},
        {"old reply", kUnix0 + 20, true, 0, "138-1234-5678", false},
        {"old gone", kUnix0 + 30, false, 0, "+1 415 555 0100", true},
        {"old gone too", kUnix0 + 5, true, 0, "+86 138 1234 5678", true},
    };
    ASSERT_TRUE(phonedb::WriteSmsDatabase(scan.Place(kGroupMessages, phonedb::kSmsDb), db));
    RunContacts(scan);
    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CSMS(&engine).Run());
    const std::vector<Thread> threads = Threads(engine);
    ASSERT_EQ(threads.size(), 2u);
    const Thread anna{true, "13812345678", "Lee Anna", 0,
                      {{true, true, "old gone too", kUnix0 + 5},
                       {false, true, "old reply", kUnix0 + 20},
                       {false, false, "old hello", kUnix0 + 10}}};
    const Thread bob{true, "14155550100", "Stone Bob", 0, {{true, false, "old gone", kUnix0 + 30}}};
    EXPECT_TRUE((threads == std::vector<Thread>{anna, bob}) || (threads == std::vector<Thread>{bob, anna}))
        << threads[0] << threads[1];
}

// The phone's last transactions live only in the database's write-ahead log, which the backup
// holds beside it: messages deleted there are recovered as deleted, a message inserted there is
// read once as live, and the backup's files keep every byte.
TEST(CSMS, ChangesCommittedOnlyToTheLogAreSeenByLiveReadAndCarver) {
    ParserScan scan(14);
    TempDir scratch;
    const std::filesystem::path source = scratch / "sms.db";
    phonedb::SmsDatabase db;
    db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
    for (int i = 1; i <= 12; ++i) db.messages.push_back({"message " + std::to_string(i), kApple0 + i, false, 1, "", false});
    ASSERT_TRUE(phonedb::WriteSmsDatabase(source, db));
    const FixtureResult logged = PhoneDatabaseBuilder::CommitToLog(
        source, {"CREATE TEMP TABLE copied AS SELECT * FROM message WHERE text='message 1'",
                 "UPDATE copied SET ROWID=100, guid='in-the-log', text='only in the log', date=" +
                     std::to_string(kApple0 + 50),
                 "INSERT INTO message SELECT * FROM copied",
                 "DELETE FROM message WHERE text IN ('message 3', 'message 7', 'message 11')"});
    ASSERT_TRUE(logged) << logged.error;
    std::filesystem::copy_file(source, scan.Place(kGroupMessages, phonedb::kSmsDb));
    std::filesystem::copy_file(source.string() + "-wal",
                               scan.Place(kGroupMessages, {"HomeDomain", "Library/SMS/sms.db-wal"}));
    const auto before = FileDigestsBelow(scan.Backup());

    CScanManager& engine = scan.Engine();
    ASSERT_TRUE(CSMS(&engine).Run());
    const std::vector<Thread> threads = Threads(engine);
    ASSERT_EQ(threads.size(), 1u);
    std::vector<Message> expected;
    for (int i : {3, 7, 11}) expected.push_back({true, false, "message " + std::to_string(i), kUnix0 + i});
    std::vector<Message> live;
    for (int i : {1, 2, 4, 5, 6, 8, 9, 10, 12}) live.push_back({false, false, "message " + std::to_string(i), kUnix0 + i});
    live.push_back({false, false, "only in the log", kUnix0 + 50});
    std::vector<Message> got = threads[0].messages;
    auto byText = [](const Message& a, const Message& b) { return std::tie(a.deleted, a.text) < std::tie(b.deleted, b.text); };
    std::sort(got.begin(), got.end(), byText);
    expected.insert(expected.end(), live.begin(), live.end());
    std::sort(expected.begin(), expected.end(), byText);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(FileDigestsBelow(scan.Backup()), before);
}

namespace {

// A message of the shape phones write: a few hundred characters of text beside its typedstream
// body, so that twelve take several pages and deleting three rebalances the table.
std::string LongMessage(const std::string& head) {
    std::string text = head + ":";
    while (text.size() < 700) text += " see you at the station tomorrow";
    text.resize(700);
    return text;
}
std::string Numbered(int i) { return LongMessage("message " + std::to_string(i)); }

// A copy of message 1 under a new rowid, guid, text and date.
std::string InsertCopyOfMessage1(int64_t rowid, const std::string& text) {
    std::string number = std::to_string(rowid);
    const std::string guid = "6E4B1C7A-0D2F-4A8B-9C3E-" + std::string(12 - number.size(), '0') + number;
    return "INSERT INTO message (ROWID,guid,text,handle_id,attributedBody,service,account,account_guid,date,date_read,"
           "date_delivered,is_delivered,is_finished,is_from_me,is_read,is_sent) SELECT " +
           number + ",'" + guid + "','" + text +
           "',handle_id,attributedBody,service,account,account_guid,date+" + std::to_string(rowid) +
           ",date_read,date_delivered,is_delivered,is_finished,is_from_me,is_read,is_sent FROM message WHERE ROWID=1";
}

}  // namespace

// The phone's last transactions lie only in the write-ahead log. When they rebalanced the table
// (and, with secure delete, zeroed what they freed), the deleted messages are only in the page
// versions that the log's frames supersede: they are recovered from those, each once; a message
// edited in the log is not reported as deleted; a damaged log is read as far as it is sound; the
// backup's files keep every byte.
TEST(CSMS, MessagesLeftOnlyInPageVersionsTheLogSupersedesAreRecovered) {
    using Files = std::pair<std::filesystem::path, std::filesystem::path>;  // the backup's database and log
    struct Case {
        const char* name;
        bool secureDelete;
        std::vector<std::string> logged;       // committed to the log, one transaction each
        std::vector<std::string> uncommitted;  // then left in the log without a commit
        std::function<void(const Files&)> damage;
        std::vector<std::string> live, deleted;  // message texts (Numbered(i) for a number)
    };
    auto numbered = [](std::initializer_list<int> numbers) {
        std::vector<std::string> texts;
        for (int i : numbers) texts.push_back(Numbered(i));
        return texts;
    };
    auto allBut = [&](std::set<int> gone) {
        std::vector<std::string> texts;
        for (int i = 1; i <= 12; ++i)
            if (!gone.count(i)) texts.push_back(Numbered(i));
        return texts;
    };
    const std::string deleteThree = "DELETE FROM message WHERE ROWID IN (3, 4, 5)";
    const std::string inLog = LongMessage("only in the log");
    const std::string never = LongMessage("never committed");
    // A frame's size with its header, in the 4096-byte pages of the fixture.
    constexpr uint64_t kFrame = 24 + 4096;
    std::vector<std::string> edited = allBut({5});
    edited.push_back(LongMessage("changed 5"));
    const Case cases[] = {
        {"deleted in the log, secure delete on", true, {deleteThree}, {}, {}, allBut({3, 4, 5}), numbered({3, 4, 5})},
        {"deleted in the log, secure delete off", false, {deleteThree}, {}, {}, allBut({3, 4, 5}), numbered({3, 4, 5})},
        {"inserted and deleted within the log", true, {InsertCopyOfMessage1(100, inLog), "DELETE FROM message WHERE ROWID=100"},
         {}, {}, allBut({}), {inLog}},
        // The same length: SQLite rewrites the cell in place, so only the superseded page keeps the old text.
        {"edited in the log", true,
         {"UPDATE message SET text=replace(text, 'message 5', 'changed 5') WHERE ROWID=5"}, {}, {}, edited, {}},
        {"frames after the last commit", true, {"DELETE FROM message WHERE ROWID=3"},
         {InsertCopyOfMessage1(200, never), "CREATE TABLE spill(x)",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60) INSERT INTO spill SELECT "
          "randomblob(900) FROM n"},
         {}, allBut({3}), {Numbered(3), never}},
        // The second transaction's frame fails its checksum: SQLite applies the first only.
        {"a damaged frame", true, {"DELETE FROM message WHERE ROWID=3", "DELETE FROM message WHERE ROWID=7"}, {},
         [&](const Files& f) { FlipByte(f.second, std::filesystem::file_size(f.second) - kFrame / 2); }, allBut({3}),
         {Numbered(3)}},
        // A log whose header is damaged is not applied, nor read.
        {"a damaged log header", true, {deleteThree}, {}, [](const Files& f) { FlipByte(f.second, 1); }, allBut({}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParserScan scan(14);
        TempDir scratch;
        const std::filesystem::path source = scratch / "sms.db";
        phonedb::SmsDatabase db;
        db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
        for (int i = 1; i <= 12; ++i) db.messages.push_back({Numbered(i), kApple0 + i, false, 1, "", false});
        ASSERT_TRUE(phonedb::WriteSmsDatabase(source, db));
        const FixtureResult logged = PhoneDatabaseBuilder::CommitToLog(source, c.logged, c.secureDelete);
        ASSERT_TRUE(logged) << logged.error;
        const Files files{scan.Place(kGroupMessages, phonedb::kSmsDb),
                          scan.Place(kGroupMessages, {"HomeDomain", "Library/SMS/sms.db-wal"})};
        auto place = [&] {
            std::filesystem::copy_file(source, files.first);
            std::filesystem::copy_file(source.string() + "-wal", files.second);
        };
        if (c.uncommitted.empty()) {
            place();
        } else {
            const FixtureResult spilled = PhoneDatabaseBuilder::SpillToLog(source, c.uncommitted, place);
            ASSERT_TRUE(spilled) << spilled.error;
            ASSERT_NE(ReadFileText(files.second).find("never committed"), std::string::npos);
        }
        if (c.damage) c.damage(files);
        const auto before = FileDigestsBelow(scan.Backup());

        CScanManager& engine = scan.Engine();
        ASSERT_TRUE(CSMS(&engine).Run());
        // Each message by its head (the text before the filler), "deleted" or "live".
        auto head = [](bool deleted, const std::string& text) {
            return (deleted ? "deleted " : "live ") + text.substr(0, text.find(':')) +
                   (text.size() == 700 || text.find(':') == std::string::npos ? "" : " (other length)");
        };
        std::vector<std::string> got, expected;
        for (const Thread& t : Threads(engine))
            for (const Message& m : t.messages) got.push_back(head(m.deleted, m.text));
        for (const std::string& t : c.live) expected.push_back(head(false, t));
        for (const std::string& t : c.deleted) expected.push_back(head(true, t));
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(FileDigestsBelow(scan.Backup()), before);
    }
}

// A conversation deleted in the log together with its handle: the handle row lives on whole
// only in the page version the log superseded (secure delete zeroed it in the file; without
// secure delete the file keeps it without its row id), and the conversation still shows its
// number instead of being left without an address.
TEST(CSMS, AConversationDeletedWithItsHandleInTheLogKeepsItsNumber) {
    for (const bool secureDelete : {true, false}) {
        SCOPED_TRACE(secureDelete ? "secure delete on" : "secure delete off");
        ParserScan scan(14);
        TempDir scratch;
        const std::filesystem::path source = scratch / "sms.db";
        phonedb::SmsDatabase db;
        db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}, {2, "+1 (415) 555-0177", "SMS", "us", false}};
        db.messages = {{"staying", kApple0 + 1, false, 1, "", false},
                       {"gone first", kApple0 + 2, false, 2, "", false},
                       {"gone reply", kApple0 + 3, true, 2, "", false}};
        ASSERT_TRUE(phonedb::WriteSmsDatabase(source, db));
        const FixtureResult logged = PhoneDatabaseBuilder::CommitToLog(
            source, {"DELETE FROM message WHERE handle_id=2", "DELETE FROM handle WHERE ROWID=2"}, secureDelete);
        ASSERT_TRUE(logged) << logged.error;
        std::filesystem::copy_file(source, scan.Place(kGroupMessages, phonedb::kSmsDb));
        std::filesystem::copy_file(source.string() + "-wal",
                                   scan.Place(kGroupMessages, {"HomeDomain", "Library/SMS/sms.db-wal"}));

        CScanManager& engine = scan.Engine();
        ASSERT_TRUE(CSMS(&engine).Run());
        const std::vector<Thread> threads = Threads(engine);
        const Thread gone{true, "14155550177", "", 2,
                          {{true, true, "gone reply", kUnix0 + 3}, {true, false, "gone first", kUnix0 + 2}}};
        const Thread staying{false, "13812345678", "", 1, {{false, false, "staying", kUnix0 + 1}}};
        EXPECT_EQ(threads, (std::vector<Thread>{gone, staying}));
    }
}

TEST(CSMS, MissingDatabaseGivesNoMessages) {
    ParserScan scan(10);
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CSMS(&engine).Run());
    EXPECT_EQ(engine.SmsList.nCount(), 0);
}

// A backup whose message database is a link to a database outside it gives no messages: the
// phone's messages are never read from anywhere but the backup.
TEST(CSMS, ADatabaseLinkedFromOutsideTheBackupIsNotRead) {
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
    db.messages = {{"not from this phone", kApple0, false, 1, "", false}};
    const std::filesystem::path outside = scan.Backup().parent_path() / "elsewhere.db";
    ASSERT_TRUE(phonedb::WriteSmsDatabase(outside, db));
    std::filesystem::create_symlink(outside, scan.Place(kGroupMessages, phonedb::kSmsDb));
    CScanManager& engine = scan.Engine();
    EXPECT_FALSE(CSMS(&engine).Run());
    EXPECT_EQ(engine.SmsList.nCount(), 0);
}

// A message database of the backup, undamaged, whose message table is a view over a query
// that never ends: the view is never run (a parser reads only the rows a table stores; the
// copy of those holds no message table), the log says so, and the parser ends as it ends on a
// table it cannot read. Before, the scan hung there and a stop could not end it; then each read
// of the view was cut by the work its bytes call for.
TEST(CSMS, AMessageTableThatNeverEndsIsCutAndTheParserEnds) {
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
    db.messages = {{"Hello", kApple0, false, 1, "", false}};
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
    ASSERT_TRUE(PhoneDatabaseBuilder::Apply(
        file, {"DROP TABLE message",
               "CREATE VIEW message AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
               "SELECT x AS ROWID, 'g' || x AS guid, 'spam' AS text, 1 AS handle_id, x AS date, 0 AS is_from_me FROM c"}));
    EngineLogCapture log;
    CScanManager& engine = scan.Engine();
    Watchdog watchdog([&engine] { engine.Stop(); });
    CSMS(&engine).Run();
    EXPECT_FALSE(watchdog.Finish()) << "the scan ran until the watchdog stopped it";
    EXPECT_TRUE(log.Has(file.filename().string() + ": the view message is not read as SQLite would compute it"))
        << testing::PrintToString(log.Lines());
    EXPECT_FALSE(log.Has("is cut")) << testing::PrintToString(log.Lines());
    EXPECT_EQ(engine.SmsList.nCount(), 0);
}

// A message table whose index or column is declared with a collation SQLite does not know is
// read as any other: the collation compares as plain bytes, and every live message stays live
// (told once in the log where a read needs it: the index is never read). Before, the count and
// the ordered read of the table failed: the live messages were lost, and those the carver found
// in the table's pages came back as deleted.
TEST(CSMS, AnUnknownCollationKeepsEveryLiveMessageLive) {
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        size_t told;
    };
    const Case cases[] = {
        {"an index on the text",
         {"CREATE INDEX byText ON message(text COLLATE nocase)", "PRAGMA writable_schema=ON",
          "UPDATE sqlite_master SET sql = replace(sql, 'nocase', 'madeup') WHERE name = 'byText'"}, 0},
        {"the column it is ordered by",
         {"PRAGMA writable_schema=ON", "UPDATE sqlite_master SET sql = replace(sql, 'handle_id INTEGER DEFAULT 0', "
                                       "'handle_id INTEGER DEFAULT 0 COLLATE madeup') WHERE name = 'message'"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan scan(10);
        phonedb::SmsDatabase db;
        db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}, {2, "+1 (415) 555-0100", "SMS", "us", false}};
        db.messages = {{"first live", kApple0 + 100, false, 1, "", false},
                       {"second live", kApple0 + 200, true, 2, "", false},
                       {"third live", kApple0 + 300, false, 1, "", false},
                       {"gone", kApple0 + 250, false, 2, "", true}};
        const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
        ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
        ASSERT_TRUE(PhoneDatabaseBuilder::Apply(file, c.statements));
        EngineLogCapture log;
        CScanManager& engine = scan.Engine();
        CSMS(&engine).Run();
        std::set<std::string> live, deleted;
        for (const Thread& t : Threads(engine))
            for (const Message& m : t.messages) (m.deleted ? deleted : live).insert(m.text);
        EXPECT_EQ(live, (std::set<std::string>{"first live", "second live", "third live"}));
        EXPECT_EQ(deleted.count("first live") + deleted.count("second live") + deleted.count("third live"), 0u);
        EXPECT_EQ(log.Count("the collation madeup is unknown to SQLite"), c.told) << testing::PrintToString(log.Lines());
    }
}

// A handle table of thousands of short rows stored before its id column was added with a long
// default: SQLite hands the default out for every one of them, and what a read hands out is held
// to what the database could give (rule G13 of QueryGuard), so the read is cut where it passes
// that, told, the handles before kept; the messages are all read, and the parser's memory stays
// small. Before, each handle kept its own copy of the default: 64 KiB for each of 4,000 rows took
// 263 MB (20,000 of them, 1.27 GB and 11.5 s), and a default of 1 MiB for 400 rows 278 MB.
TEST(CSMS, DefaultsOfAnAddedColumnAreHandedOutNoFurtherThanTheDatabaseGoes) {
    struct Case {
        const char* what;
        int rows;
        size_t defaultBytes;
    };
    const Case cases[] = {
        {"4,000 handles under a default of 64 KiB", 4000, size_t(64) << 10},
        {"400 handles under a default of 1 MiB", 400, size_t(1) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserScan scan(10);
        phonedb::SmsDatabase db;
        db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
        db.messages = {{"first", kApple0 + 100, false, 1, "", false}, {"second", kApple0 + 200, true, 1, "", false},
                       {"to a crafted handle", kApple0 + 300, false, 5, "", false}};
        const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
        ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
        // The rows from rowid 2 on are stored before the id column is added; rowid 1 holds its id.
        ASSERT_TRUE(PhoneDatabaseBuilder::Apply(
            file, {"CREATE TABLE kept AS SELECT * FROM handle", "DROP TABLE handle",
                   "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, country TEXT, service TEXT NOT NULL, "
                   "uncanonicalized_id TEXT)",
                   "WITH RECURSIVE c(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM c WHERE i <= " + std::to_string(c.rows) +
                       ") INSERT INTO handle (ROWID, country, service) SELECT i, 'us', 'SMS' FROM c",
                   "ALTER TABLE handle ADD COLUMN id TEXT DEFAULT '" + std::string(c.defaultBytes, '5') + "'",
                   "INSERT INTO handle (ROWID, id, country, service) SELECT ROWID, id, country, service FROM kept",
                   "DROP TABLE kept"}));
        EngineLogCapture log;
        CScanManager& engine = scan.Engine();
        processcost::CostWatch cost;
        ASSERT_TRUE(CSMS(&engine).Run());
        EXPECT_LT(cost.MemoryGrowth(), 96 * processcost::kMiB + processcost::kFreedButHeld);
        EXPECT_TRUE(log.Has("is read only in part: the read of table handle stops after"))
            << testing::PrintToString(log.Lines());
        EXPECT_TRUE(log.Has("bytes the database may hand out")) << testing::PrintToString(log.Lines());
        std::set<std::string> texts;
        std::string numberOfFirst;
        for (const Thread& t : Threads(engine))
            for (const Message& m : t.messages) {
                texts.insert(m.text);
                if (m.text == "first") numberOfFirst = t.address;
            }
        EXPECT_EQ(texts, (std::set<std::string>{"first", "second", "to a crafted handle"}));
        EXPECT_EQ(numberOfFirst, "13812345678");
    }
}

TEST(CSMS, StopBeforeRunPublishesNothing) {
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.handles = {{1, "+86 138-1234-5678", "SMS", "cn", false}};
    db.messages = {{"Hello", kApple0, false, 1, "", false}};
    ASSERT_TRUE(phonedb::WriteSmsDatabase(scan.Place(kGroupMessages, phonedb::kSmsDb), db));
    CScanManager& engine = scan.Engine();
    engine.Stop();
    EXPECT_FALSE(CSMS(&engine).Run());
    EXPECT_EQ(engine.SmsList.nCount(), 0);
}
