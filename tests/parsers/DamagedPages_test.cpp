#include "BackupFileGroup.h"
#include "BookmarksDatabase.h"
#include "ByteReader.h"
#include "CAddressBook.h"
#include "CBookMark.h"
#include "CCalendar.h"
#include "CCallHistory.h"
#include "CMemo.h"
#include "CReminderEx.h"
#include "CSMS.h"
#include "CWaChat.h"
#include "CWxAddressBook.h"
#include "CalendarDatabases.h"
#include "ChatStorageDatabase.h"
#include "CraftedPages.h"
#include "EngineLogCapture.h"
#include "FileDamage.h"
#include "NotesDatabases.h"
#include "ParserScan.h"
#include "SqliteRecordFormat.h"
#include "TablePages.h"
#include "WeChatStores.h"
#include "WxContactDatabases.h"
#include "WxContactScan.h"
#include "WxScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <span>

namespace {

constexpr int kRows = 600;  // some 20 leaf pages

// A parser over a table of `kRows` rows: where its database lies, how it is written, and the
// live records a run gives.
struct ParserCase {
    const char* name;
    std::string table;
    std::function<std::filesystem::path(ParserScan&)> write;
    std::function<size_t(ParserScan&)> liveRecords;
};

std::filesystem::path WriteMessages(ParserScan& scan) {
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kRows; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend",
                               kApple0 + i * 60, i % 2 == 0, 1, "", false});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    return file;
}

size_t LiveMessages(ParserScan& scan) {
    CSMS(&scan.Engine()).Run();
    size_t live = 0;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& m : t.MessageList) live += m.bDelete == 0;
    return live;
}

std::filesystem::path WriteEvents(ParserScan& scan) {
    phonedb::CalendarDatabase db;
    for (int i = 0; i < kRows; ++i)
        db.items.push_back({2, "Meeting " + std::to_string(i), "About the plans for the weekend", kApple0 + i * 3600.5,
                            kApple0 + i * 3600.5 + 1800, 0, 0, 1, "", false});
    const auto file = scan.Place(kGroupCalendar, phonedb::kCalendarDb);
    EXPECT_TRUE(phonedb::WriteCalendarDatabase(file, db));
    return file;
}

size_t LiveEvents(ParserScan& scan) {
    CCalendar(&scan.Engine()).Run();
    size_t live = 0;
    for (const CalendarEventNode& n : scan.Engine().CalendarList) live += n.bDelete == 0;
    return live;
}

}  // namespace

// One damaged page of a phone database's table costs the rows on it, in every parser: the rows
// of every other page are read live (before, SQLite's read of the table ended at the damaged
// page without a word: 19 of 2,033 messages, none of 2,004 events), the leaves a damaged root
// hides are found again, and the log names the database and what was passed over.
TEST(DamagedPages, OneDamagedPageCostsOnlyItsRowsInEveryParser) {
    const ParserCase parsers[] = {
        {"messages", "message", WriteMessages, LiveMessages},
        {"calendar", "CalendarItem", WriteEvents, LiveEvents},
    };
    enum class Damage { MovedCellPointer, OverwrittenLeaf, OverwrittenRoot };
    const std::pair<const char*, Damage> damages[] = {{"a cell pointer moved by 256 bytes", Damage::MovedCellPointer},
                                                      {"a leaf overwritten", Damage::OverwrittenLeaf},
                                                      {"the root overwritten", Damage::OverwrittenRoot}};
    for (const ParserCase& parser : parsers) {
        for (const auto& [what, damage] : damages) {
            SCOPED_TRACE(std::string(parser.name) + ": " + what);
            ParserScan scan(10);
            const auto file = parser.write(scan);
            const TablePages pages = ReadTablePages(file, parser.table);
            ASSERT_GE(pages.leaves.size(), 10u);
            const TableLeafPage& leaf = pages.leaves[pages.leaves.size() / 2];
            size_t expected = kRows;
            std::string logged;
            switch (damage) {
                case Damage::MovedCellPointer:
                    MoveCellPointer(file, leaf, leaf.cells / 2, 256);
                    expected = kRows - 1;  // the cell whose pointer moved, at the least
                    logged = "cells of page " + std::to_string(leaf.page) + " cannot be read";
                    break;
                case Damage::OverwrittenLeaf:
                    OverwritePage(file, pages, leaf.page);
                    expected = kRows - leaf.cells;
                    logged = "up to rowid " + std::to_string(leaf.lastRowid) + " cannot be reached there";
                    break;
                case Damage::OverwrittenRoot:
                    OverwritePage(file, pages, pages.root);
                    logged = "that its b-tree no longer reaches hold its rows; they are read again";
                    break;
            }
            EngineLogCapture log;
            const size_t live = parser.liveRecords(scan);
            EXPECT_GE(live, expected);
            EXPECT_LE(live, size_t(kRows));
            EXPECT_TRUE(log.Has(file.filename().string() + " is damaged; its rows are read from a copy"))
                << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has(", table " + parser.table + ": ")) << testing::PrintToString(log.Lines());
            EXPECT_TRUE(log.Has(logged)) << logged << "\n" << testing::PrintToString(log.Lines());
        }
    }
}

// Without room for the rebuilt copy, SQLite reads the damaged database itself and its read of
// the table stops at the damaged page: the log says so, with SQLite's reason and the rows kept.
// Before, such a read ended without a word unless nothing at all had been read.
TEST(DamagedPages, AReadThatStopsBeforeItsEndSaysSoInTheLog) {
    ParserScan scan(10);
    const auto file = WriteMessages(scan);
    const TablePages pages = ReadTablePages(file, "message");
    ASSERT_GE(pages.leaves.size(), 10u);
    OverwritePage(file, pages, pages.leaves[pages.leaves.size() / 2].page);
    // No work folder (its place is taken by a file) and no temporary folder to fall back on.
    std::ofstream(scan.Backup().parent_path() / "cache") << "not a folder";
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", (scan.Backup().parent_path() / "missing").c_str(), 1);
    EngineLogCapture log;
    const size_t live = LiveMessages(scan);
    tmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
    EXPECT_LT(live, size_t(kRows));  // the query sorts: it stops before its first row
    EXPECT_TRUE(log.Has(" is read only in part: the read of table message stops after " + std::to_string(live) +
                        " rows (database disk image is malformed); the " + std::to_string(live) + " rows read are kept"))
        << testing::PrintToString(log.Lines());
}

// Deleted messages stay deleted when the free list is lost with the table's root: the freed
// leaves that still hold them are carved as deleted rows, never read as live ones (before, the
// messages of freed leaves came back as live beside the real ones).
TEST(DamagedPages, DeletedMessagesStayDeletedWhenTheFreeListAndTheRootAreLost) {
    constexpr int kDeleted = 400;
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kRows; ++i)
        db.messages.push_back({"message " + std::to_string(i) + " about the plans for the weekend", kApple0 + i * 60,
                               i % 2 == 0, 1, "", i < kDeleted});
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    ASSERT_TRUE(phonedb::WriteSmsDatabase(file, db));
    const TablePages pages = ReadTablePages(file, "message");
    ASSERT_TRUE(pages.rootIsInterior);
    OverwriteBytes(file, 32, std::vector<uint8_t>(8, 0));
    OverwritePage(file, pages, pages.root);
    EngineLogCapture log;
    CSMS(&scan.Engine()).Run();
    size_t live = 0, deleted = 0;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& m : t.MessageList) (m.bDelete ? deleted : live) += 1;
    EXPECT_EQ(live, size_t(kRows - kDeleted)) << testing::PrintToString(log.Lines());
    EXPECT_GT(deleted, 0u);
}

namespace {

// What a parser kept of the rows of a table with one damaged leaf in a database it reads beside
// its own: the rows it kept, those of the table, those of the damaged leaf, and the log.
struct KeptRows {
    size_t kept = 0, rows = 0, onDamagedLeaf = 0;
    std::string database;  // the file name
    std::vector<std::string> log;
};

// The table's middle leaf of the database overwritten; what the run then gives, counted.
template <typename Run>
KeptRows DamageAndRun(const std::filesystem::path& database, const std::string& table, size_t rows, const Run& run) {
    KeptRows result{0, rows, 0, database.filename().string(), {}};
    const TablePages pages = ReadTablePages(database, table);
    EXPECT_GE(pages.leaves.size(), 5u) << table;
    if (pages.leaves.empty()) return result;
    const TableLeafPage& leaf = pages.leaves[pages.leaves.size() / 2];
    result.onDamagedLeaf = leaf.cells;
    OverwritePage(database, pages, leaf.page);
    EngineLogCapture log;
    result.kept = run();
    result.log = log.Lines();
    return result;
}

KeptRows FriendsOfTheOlderWeChatStore() {
    WxContactScan scan;
    std::vector<wxdb::MmFriendRow> friends;
    for (int i = 0; i < kRows; ++i)
        friends.push_back({"wxid_friend" + std::to_string(10000 + i), 3, "Friend " + std::to_string(i) + " of the older store", "", "", ""});
    std::vector<std::string> statements = wxdb::MmFriendStatements(friends);
    statements.insert(statements.begin() + 2, "BEGIN");  // after the two tables: one write of the rows
    statements.push_back("COMMIT");
    scan.WriteDatabase(scan.Account().sMainDb, statements);
    scan.WriteDatabase(scan.Account().sContactDb, wxdb::ContactDbStatements({}));
    ParserRegistry registry;
    registry.wxContactsOld = [](CScanManager& engine, int32_t account) { CWxAddressBook(&engine, account).Run(); };
    return DamageAndRun(scan.PathOf(scan.Account().sMainDb), "Friend", kRows, [&] {
        const auto contacts = scan.ScanContacts(std::move(registry));
        return size_t(std::count_if(contacts.begin(), contacts.end(),
                                    [](const WxContactCopy& c) { return c.sUserName.rfind("wxid_friend", 0) == 0; }));
    });
}

KeptRows PicturesOfTheContacts() {
    constexpr int kPersons = 300;
    ParserScan scan(10);
    phonedb::AddressBookDatabase book;
    for (int i = 0; i < kPersons; ++i) {
        phonedb::Person person;
        person.first = "Person " + std::to_string(i);
        person.phones = {"+1 415 555 " + std::to_string(1000 + i)};
        person.image = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, char('a' + i % 26));
        book.persons.push_back(person);
    }
    EXPECT_TRUE(phonedb::WriteAddressBook(scan.Place(kGroupAddressBook, phonedb::kAddressBookDb), book));
    const auto images = scan.Place(kGroupAddressBook, phonedb::kAddressBookImagesDb);
    EXPECT_TRUE(phonedb::WriteAddressBookImages(images, book));
    return DamageAndRun(images, "ABFullSizeImage", kPersons, [&] {
        CAddressBook(&scan.Engine()).Run();
        return size_t(std::count_if(scan.Engine().ContactList.begin(), scan.Engine().ContactList.end(),
                                    [](const ContactNode& c) { return !c.sImagePath.empty(); }));
    });
}

}  // namespace

// Every database a parser reads goes through the one checked open, also the ones it reads beside
// its own: one damaged page of the older WeChat store's friends or of the contact pictures costs
// the rows on it (before, SQLite's count of the table failed at the damaged page and every friend
// of that store, every picture, was lost), and the log names the damaged database.
TEST(DamagedPages, ADatabaseReadBesideAParsersOwnIsCheckedToo) {
    const std::pair<const char*, KeptRows (*)()> cases[] = {
        {"the older WeChat store's friends", FriendsOfTheOlderWeChatStore},
        {"the contact pictures", PicturesOfTheContacts},
    };
    for (const auto& [what, run] : cases) {
        SCOPED_TRACE(what);
        const KeptRows kept = run();
        EXPECT_GE(kept.kept, kept.rows - kept.onDamagedLeaf) << testing::PrintToString(kept.log);
        EXPECT_LE(kept.kept, kept.rows);
        const std::string logged = kept.database + " is damaged; its rows are read from a copy";
        EXPECT_TRUE(std::any_of(kept.log.begin(), kept.log.end(),
                                [&](const std::string& line) { return line.find(logged) != std::string::npos; }))
            << testing::PrintToString(kept.log);
    }
}

namespace {

// The records a run gave, each by the text it shows, live and deleted.
struct ShownRecords {
    std::multiset<std::string> live, deleted;
};

// What a case does to its database's file once it is written, before the parser runs.
using Craft = std::function<void(const std::filesystem::path&)>;

// A parser whose table the twin damage is done to. Each row's text carries a marker that its twin
// carries swapped: in the text stored (`stored` to `storedTwin`) and in the text shown.
struct TwinCase {
    const char* name;
    std::string table;
    // Writes the database in a scan of its own, crafts its file, runs the parser: what it gave.
    std::function<ShownRecords(const Craft&)> run;
    std::string_view stored, storedTwin, shown, shownTwin;
    // The rows the carver of free space cannot give are long ones, which spill past two overflow
    // pages (else: rows of a value the parser's test of carved bytes refuses).
    bool longRows;
};

constexpr int kTwinRows = 300;
constexpr int kTwinPageSize = 1024;

// Every other row is long, or holds a value the parser's test of carved bytes refuses; a few of the
// others are deleted.
bool HardToCarve(int i) { return i % 2 == 1; }
bool TwinDeleted(int i) { return i % 10 == 4; }

// "<what> 17 #17": a text whose twin reads "<what> 17 @17".
std::string Marked(const std::string& what, int i) {
    return what + " " + std::to_string(i) + " #" + std::to_string(i);
}
// Enough text that a row spills past two overflow pages of 1 KiB, whatever part stays on its page.
std::string LongText(int i) {
    std::string text = " (" + std::to_string(i) + ")";
    while (text.size() < 4000) text += " and the plans for the weekend, the trip and the people in it";
    return text;
}

void Collect(ShownRecords& r, bool deleted, std::string text) {
    (deleted ? r.deleted : r.live).insert(std::move(text));
}

ShownRecords RunMessagesTwin(const Craft& craft) {
    ParserScan scan(10);
    phonedb::SmsDatabase db;
    db.pageSize = kTwinPageSize;
    db.handles = {{1, "+14155550100"}};
    for (int i = 0; i < kTwinRows; ++i) {
        db.messages.push_back({Marked("message", i) + (HardToCarve(i) ? LongText(i) : ""), kApple0 + i * 60,
                               i % 2 == 0, 1, "", TwinDeleted(i)});
        db.messages.back().attributedBody = i % 4 != 2;  // an SMS that keeps none: NULL
    }
    const auto file = scan.Place(kGroupMessages, phonedb::kSmsDb);
    EXPECT_TRUE(phonedb::WriteSmsDatabase(file, db));
    craft(file);
    CSMS(&scan.Engine()).Run();
    ShownRecords r;
    for (const SmsThreadNode& t : scan.Engine().SmsList)
        for (const SmsMessageNode& m : t.MessageList) Collect(r, m.bDelete, m.sText);
    return r;
}

ShownRecords RunWhatsAppTwin(const Craft& craft) {
    ParserScan scan(10);
    phonedb::ChatStorage db;
    db.pageSize = kTwinPageSize;
    db.sessions = {{1, "14155550101@s.whatsapp.net", "Emma", 0}};
    for (int i = 0; i < kTwinRows; ++i)
        db.messages.push_back({1, 0, i % 2 == 0, kApple0 + 0.5 + i * 60, "S" + std::to_string(i),
                               Marked("message", i) + (HardToCarve(i) ? LongText(i) : ""), 0, 0, 0,
                               TwinDeleted(i)});
    const auto file = scan.PlaceWhatsAppStore();
    EXPECT_TRUE(phonedb::WriteChatStorage(file, db));
    craft(file);
    CWaChat(&scan.Engine()).Run();
    ShownRecords r;
    for (const WaChatNode& c : scan.Engine().WaChatList)
        for (const WaMessageNode& m : c.MessageList) Collect(r, m.bDelete, m.sMsg);
    return r;
}

ShownRecords RunWeChatTwin(const Craft& craft) {
    WxScan scan;
    scan.contacts = {{"wxid_anna", 0}};
    wxdb::ChatTable anna{"wxid_anna", {}};
    for (int i = 0; i < kTwinRows; ++i)
        anna.rows.push_back({500 + i, 8000 + i, 1600000000 + i * 60, 1, i % 2,
                             Marked("message", i) + (HardToCarve(i) ? LongText(i) : ""), TwinDeleted(i)});
    const auto file = scan.Place("DB/MM.sqlite", &scan.account->sMainDb);
    EXPECT_TRUE(wxdb::WriteMessageStore(file, {anna}, kTwinPageSize));
    craft(file);
    scan.Run();
    ShownRecords r;
    for (const WxConversation& c : scan.conversations)
        for (const WxMsg& m : c.messages) Collect(r, m.deleted, m.content);
    return r;
}

// "+1 (415) 155-1017": its twin is "+1 (415) 255-1017".
std::string TwinPhone(int i) { return "+1 (415) 155-" + std::to_string(1000 + i); }

ShownRecords RunCallsTwin(const Craft& craft) {
    ParserScan scan(10);
    phonedb::CallDatabase db;
    db.pageSize = kTwinPageSize;
    for (int i = 0; i < kTwinRows; ++i) {
        db.calls.push_back(
            {TwinPhone(i), kApple0 + 0.5 + i * 60, double(30 + i % 7), i % 2 == 0, TwinDeleted(i)});
        db.calls.back().uniqueId = !HardToCarve(i);
    }
    const auto file = scan.Place(kGroupCallHistory, phonedb::kCallHistoryStoreDb);
    EXPECT_TRUE(phonedb::WriteCallDatabase(file, db));
    craft(file);
    CCallHistory(&scan.Engine()).Run();
    ShownRecords r;
    for (const CallRecordNode& n : scan.Engine().CallHistoryList)
        Collect(r, n.bDelete, n.sPhone + " at " + std::to_string(n.lDataTime));
    return r;
}

ShownRecords RunNotesTwin(const Craft& craft) {
    ParserScan scan(8);
    phonedb::NotesDatabase db;
    db.layout = phonedb::NotesLayout::Notes;
    db.pageSize = kTwinPageSize;
    for (int i = 0; i < kTwinRows; ++i)
        db.notes.push_back(
            {Marked("Note", i), "summary " + std::to_string(i),
             Marked("Note", i) + "<div>" + (HardToCarve(i) ? LongText(i) : "a few words") + "</div>",
             kApple0 + 0.5 + i * 60, TwinDeleted(i)});
    const auto file = scan.Place(kGroupNotes, phonedb::kNotesDb);
    EXPECT_TRUE(phonedb::WriteNotesDatabase(file, db));
    craft(file);
    CMemo(&scan.Engine()).Run();
    ShownRecords r;
    for (const NoteNode& n : scan.Engine().MemoList) Collect(r, n.bDelete, n.sText);
    return r;
}

ShownRecords RunContactsTwin(const Craft& craft) {
    ParserScan scan(10);
    phonedb::AddressBookDatabase book;
    book.pageSize = kTwinPageSize;
    for (int i = 0; i < kTwinRows; ++i) {
        phonedb::Person person;
        person.first = "Person";
        person.last = std::to_string(i);
        person.phones = {TwinPhone(i)};
        person.deleted = TwinDeleted(i);
        person.valueGuids = !HardToCarve(i);
        book.persons.push_back(person);
    }
    const auto file = scan.Place(kGroupAddressBook, phonedb::kAddressBookDb);
    EXPECT_TRUE(phonedb::WriteAddressBook(file, book));
    craft(file);
    CAddressBook(&scan.Engine()).Run();
    ShownRecords r;
    for (const ContactNode& c : scan.Engine().ContactList) Collect(r, c.bDelete, c.sPhone + " " + c.sName);
    return r;
}

ShownRecords RunCalendarTwin(const Craft& craft) {
    ParserScan scan(10);
    phonedb::CalendarDatabase db;
    db.pageSize = kTwinPageSize;
    for (int i = 0; i < kTwinRows; ++i)
        db.items.push_back({2, Marked("Meeting", i), HardToCarve(i) ? LongText(i) : "About the plans",
                            kApple0 + i * 3600.5, kApple0 + i * 3600.5 + 1800, 0, 0, 1, "", TwinDeleted(i)});
    const auto file = scan.Place(kGroupCalendar, phonedb::kCalendarDb);
    EXPECT_TRUE(phonedb::WriteCalendarDatabase(file, db));
    craft(file);
    CCalendar(&scan.Engine()).Run();
    ShownRecords r;
    for (const CalendarEventNode& n : scan.Engine().CalendarList)
        Collect(r, n.bDelete, n.sTitle + "\n" + n.sContent);
    return r;
}

ShownRecords RunRemindersTwin(const Craft& craft) {
    ParserScan scan(14);
    phonedb::ReminderStore store;
    store.pageSize = kTwinPageSize;
    for (int i = 0; i < kTwinRows; ++i)
        store.reminders.push_back({Marked("Reminder", i), HardToCarve(i) ? LongText(i) : "",
                                   kApple0 + 0.5 + i * 60, 0, 0, 0, false, "", "", TwinDeleted(i)});
    const auto file = scan.PlaceReminderStoreFile("Data-1.sqlite");
    EXPECT_TRUE(phonedb::WriteReminderStore(file, store));
    craft(file);
    CReminderEx(&scan.Engine()).Run();
    ShownRecords r;
    for (const ReminderNode& n : scan.Engine().ReminderList)
        Collect(r, n.bDelete, n.sTitle + "\n" + n.sContent);
    return r;
}

ShownRecords RunBookmarksTwin(const Craft& craft) {
    ParserScan scan(12);
    std::vector<phonedb::Bookmark> bookmarks;
    for (int i = 0; i < kTwinRows; ++i)
        bookmarks.push_back(
            {Marked("Bookmark", i),
             "https://example.com/page/" + std::to_string(i) + (HardToCarve(i) ? "?q=" + LongText(i) : ""),
             false, TwinDeleted(i)});
    const auto file = scan.Place(kGroupSafari, phonedb::kBookmarksDb);
    EXPECT_TRUE(phonedb::WriteBookmarksDatabase(file, bookmarks, {}, kTwinPageSize));
    craft(file);
    CBookMark(&scan.Engine()).Run();
    ShownRecords r;
    for (const BookmarkNode& n : scan.Engine().BookMarkList) Collect(r, n.bDelete, n.sTitle + " " + n.sUrl);
    return r;
}

// The page with every `from` of the texts its cells keep on it written as `to` (of as many
// bytes: no cell moves); `changed`: the cells it changed.
std::string TwinOf(std::string page, uint32_t usable, std::string_view from, std::string_view to,
                   size_t& changed) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size());
    const uint16_t cells = ByteReader(bytes, 3).U16().value_or(0);
    for (uint16_t c = 0; c < cells; ++c) {
        ByteReader cell(bytes, ByteReader(bytes, 8 + 2 * size_t(c)).U16().value_or(0));
        const uint64_t payload = cell.SqliteVarint().value_or(0);
        cell.SqliteVarint();  // the rowid
        const size_t start = cell.Position();
        if (start >= page.size()) continue;
        const auto local = bytes.subspan(
            start,
            std::min<size_t>(sqlitefmt::LocalPayloadSize(payload, usable, false), page.size() - start));
        ByteReader header(local);
        const uint64_t headerBytes = header.SqliteVarint().value_or(0);
        bool swapped = false;
        for (size_t at = header.Position(), value = size_t(headerBytes); at < headerBytes;) {
            const auto type = sqlitefmt::ReadSerialType(local, at);
            if (!type.length || !type.info) break;
            at += type.length;
            if (type.info->kind == sqlitefmt::kKindText) {
                const size_t end = start + std::min<size_t>(value + type.info->size, local.size());
                for (size_t hit = page.find(from, start + value);
                     hit != std::string::npos && hit + from.size() <= end;
                     hit = page.find(from, hit + from.size())) {
                    page.replace(hit, from.size(), to);
                    swapped = true;
                }
            }
            value += size_t(type.info->size);
        }
        changed += swapped;
    }
    return page;
}

// Whether a cell of the page spills past two overflow pages.
bool SpillsPastTwoPages(const std::string& page, uint32_t usable) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size());
    const uint16_t cells = ByteReader(bytes, 3).U16().value_or(0);
    for (uint16_t c = 0; c < cells; ++c) {
        ByteReader cell(bytes, ByteReader(bytes, 8 + 2 * size_t(c)).U16().value_or(0));
        const uint64_t payload = cell.SqliteVarint().value_or(0);
        if (payload > sqlitefmt::LocalPayloadSize(payload, usable, false) + 2 * (usable - 4)) return true;
    }
    return false;
}

// The lost twin: the table's middle leaf copied to a new page past the file's last, its link
// pointed past the end of the file, and in its place a twin of it (the same rowids and cells,
// each text's marker swapped): two leaves of the same keys that no link reaches, and nothing
// but likelihoods tells which is the table's.
void LeaveALostTwin(const std::filesystem::path& file, const TwinCase& c) {
    const TablePages pages = ReadTablePages(file, c.table);
    ASSERT_TRUE(pages.rootIsInterior);
    ASSERT_GE(pages.leaves.size(), 5u);
    const TableLeafPage& leaf = pages.leaves[pages.leaves.size() / 2];
    ASSERT_NE(leaf.linkAt, 0u);
    const std::string real = crafted::PageBytes(file, leaf.page);
    size_t changed = 0;
    const std::string twin = TwinOf(real, pages.pageSize, c.stored, c.storedTwin, changed);
    ASSERT_EQ(changed, leaf.cells) << "every row of the leaf has a twin of another text";
    if (c.longRows) {
        ASSERT_TRUE(SpillsPastTwoPages(real, pages.pageSize)) << "the leaf holds a long row";
    }
    const uint32_t end = crafted::PageCount(file) + 1;
    crafted::WritePages(file, end, {real});
    crafted::WritePages(file, leaf.page, {twin});
    const std::string header = crafted::PageBytes(file, 1);
    const auto counter =
        ByteReader(std::span(reinterpret_cast<const uint8_t*>(header.data()), header.size()), 24).U32();
    crafted::PutU32At(file, 92, counter.value_or(0));  // the page count stays valid
    crafted::PutU32At(file, leaf.linkAt, end + 1000);
}

}  // namespace

// A lost leaf and a twin of it (the same rowids, each row's text another of the same length),
// neither reached by a link, leave no row of the table behind in any parser that carves rows of a
// table: whichever version is read live, every row's own text comes out, live or deleted, and no
// row is shown live twice (its text and its twin's, or one text twice); deleted rows stay
// deleted. Before, the version not read live was carved from its bytes as free space is, which
// gives no row whose payload spills past two overflow pages (a long message, note body,
// description, URL) and none with a value the parser's test of carved bytes refuses (a message
// without an attributed body, a call without a unique id, a phone number without a guid); and the
// chat readers dropped each of its rows as a copy of the twin's row of the same key: 4 to 11 texts
// of each parser were shown nowhere.
TEST(DamagedPages, ALostTwinLeafLeavesNoRowBehindInEveryParser) {
    const std::string_view mark = " #", twinMark = " @";
    const TwinCase cases[] = {
        {"messages", "message", RunMessagesTwin, mark, twinMark, mark, twinMark, true},
        {"WhatsApp", "ZWAMESSAGE", RunWhatsAppTwin, mark, twinMark, mark, twinMark, true},
        {"WeChat", wxdb::ChatTableName("wxid_anna"), RunWeChatTwin, mark, twinMark, mark, twinMark, true},
        {"calls", "ZCALLRECORD", RunCallsTwin, "(415) 1", "(415) 2", "14151", "14152", false},
        {"notes", "ZNOTEBODY", RunNotesTwin, mark, twinMark, mark, twinMark, true},
        {"contacts", "ABMultiValue", RunContactsTwin, "(415) 1", "(415) 2", "14151", "14152", false},
        {"calendar", "CalendarItem", RunCalendarTwin, mark, twinMark, mark, twinMark, true},
        {"reminders", "ZREMCDREMINDER", RunRemindersTwin, mark, twinMark, mark, twinMark, true},
        {"bookmarks", "bookmarks", RunBookmarksTwin, mark, twinMark, mark, twinMark, true},
    };
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownRecords expected = c.run([](const std::filesystem::path&) {});
        ASSERT_GT(expected.live.size(), size_t(kTwinRows / 2));
        EngineLogCapture log;
        const ShownRecords got = c.run([&](const std::filesystem::path& file) { LeaveALostTwin(file, c); });
        auto twinOf = [&](std::string text) {
            if (const size_t hit = text.find(c.shown); hit != std::string::npos)
                text.replace(hit, c.shown.size(), c.shownTwin);
            return text;
        };
        std::vector<std::string> missing, twiceLive, deletedLive;
        for (const std::string& text : expected.live) {
            if (got.live.count(text) + got.deleted.count(text) == 0) missing.push_back(text.substr(0, 40));
            const std::string twin = twinOf(text);
            if (got.live.count(text) + (twin != text ? got.live.count(twin) : 0) > 1)
                twiceLive.push_back(text.substr(0, 40));
        }
        for (const std::string& text : expected.deleted)
            if (got.live.count(text)) deletedLive.push_back(text.substr(0, 40));
        EXPECT_TRUE(missing.empty()) << missing.size()
                                     << " texts missing: " << testing::PrintToString(missing) << "\n"
                                     << testing::PrintToString(log.Lines());
        EXPECT_TRUE(twiceLive.empty())
            << twiceLive.size() << " rows live twice: " << testing::PrintToString(twiceLive);
        EXPECT_TRUE(deletedLive.empty())
            << deletedLive.size() << " deleted rows live: " << testing::PrintToString(deletedLive);
    }
}
