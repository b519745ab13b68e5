// Short freed rows whose first serial type SQLite overwrote with the free-block header: a chat
// table whose integer key is its second column (keys below 128 leave payload length, rowid,
// header length and the first serial type in those 4 bytes), beside tables with the key first,
// with no integer key and with a text first column. Deleted rows include runs of neighbours,
// whose free blocks SQLite joins, the newest rows (which border the cell content area and join
// the unallocated gap instead of the chain) and pages emptied by deletion.
#include "AffinityCarver.h"
#include "CarverTestDb.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>

namespace {

using carvertest::Value;

struct Shape {
    const char* name;
    const char* columns;  // the column list of CREATE TABLE
    // Where each of the logical columns (TableVer, id, CreateTime, Message, Status, ImgStatus,
    // Type, Des) stands in the table.
    std::vector<int> order;
    bool idIsKey;  // the id column is the INTEGER PRIMARY KEY (stored as NULL, given back empty)
};

const Shape kShapes[] = {
    {"chat table, key second",
     "(TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, CreateTime INTEGER DEFAULT 0, "
     "Message TEXT, Status INTEGER DEFAULT 0, ImgStatus INTEGER DEFAULT 1, Type INTEGER, Des INTEGER)",
     {0, 1, 2, 3, 4, 5, 6, 7}, true},
    {"key first",
     "(MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, TableVer INTEGER DEFAULT 1, CreateTime INTEGER, Message TEXT, "
     "Status INTEGER, ImgStatus INTEGER, Type INTEGER, Des INTEGER)",
     {1, 0, 2, 3, 4, 5, 6, 7}, true},
    {"no integer key",
     "(TableVer INTEGER DEFAULT 1, MesLocalID INTEGER, CreateTime INTEGER, Message TEXT, Status INTEGER, ImgStatus "
     "INTEGER, Type INTEGER, Des INTEGER)",
     {0, 1, 2, 3, 4, 5, 6, 7}, false},
    {"text first, key second",
     "(Message TEXT, MesLocalID INTEGER PRIMARY KEY, TableVer INTEGER, CreateTime INTEGER, Status INTEGER, ImgStatus "
     "INTEGER, Type INTEGER, Des INTEGER)",
     {2, 1, 3, 0, 4, 5, 6, 7}, true},
};

constexpr int kRows = 300;
const std::set<int64_t> kDeleted = {3, 4, 5, 17, 40, 41, 99, 127, 128, 150, 200, 201, 250, 299};

// The row of message `id` in the table's column order, the key column left empty.
std::vector<Value> RowOf(const Shape& shape, int64_t id, bool withKey) {
    const std::vector<Value> logical = {int64_t{1},
                                        withKey || !shape.idIsKey ? Value{id} : Value{},
                                        int64_t{1600000000} + id * 61,
                                        "ok " + std::to_string(id),
                                        int64_t{2 + id % 3},
                                        int64_t{1},
                                        int64_t{1},
                                        int64_t{id % 2}};
    std::vector<Value> row(logical.size());
    for (size_t i = 0; i < logical.size(); ++i) row[static_cast<size_t>(shape.order[i])] = logical[i];
    return row;
}

std::string Printed(const std::vector<Value>& row) {
    std::string out;
    for (const Value& v : row) {
        if (std::holds_alternative<int64_t>(v)) out += std::to_string(std::get<int64_t>(v));
        else if (std::holds_alternative<std::string>(v)) out += "'" + std::get<std::string>(v) + "'";
        else if (std::holds_alternative<double>(v)) out += std::to_string(std::get<double>(v));
        else out += "NULL";
        out += " ";
    }
    return out;
}

}  // namespace

TEST(CarverFreeBlock, EveryDeletedShortRowIsFoundWhateverTheKeyColumn) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const TempDir dir("carver-freeblock");
        const std::string path = (dir / "chat.db").string();
        {
            // One page holds the whole table: the deleted rows lie only in its free blocks, with no
            // stale copies that a page split would leave elsewhere.
            auto db = carvertest::CreateDatabase(path, 16384);
            ASSERT_TRUE(carvertest::Exec(db.get(), std::string("CREATE TABLE Chat") + shape.columns + "; BEGIN;"));
            for (int64_t id = 1; id <= kRows; ++id) ASSERT_TRUE(carvertest::InsertRow(db.get(), "Chat", RowOf(shape, id, true)));
            ASSERT_TRUE(carvertest::Exec(db.get(), "COMMIT; BEGIN;"));
            for (int64_t id : kDeleted)
                ASSERT_TRUE(carvertest::Exec(db.get(), "DELETE FROM Chat WHERE MesLocalID=" + std::to_string(id)));
            ASSERT_TRUE(carvertest::Exec(db.get(), "COMMIT;"));
        }
        std::vector<std::vector<Value>> carved;
        IParserOwner owner;
        AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                              [&](const AffinityCarver&, const CarvedRecord& r, int64_t) {
                                  std::vector<Value>& row = carved.emplace_back();
                                  for (int32_t i = 0; i < r.nColumns; ++i)
                                      row.push_back(r.pKinds[i] == sqlitefmt::kKindRowidAlias
                                                        ? Value{}
                                                        : carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
                              });
        ASSERT_TRUE(carver.OpenDatabase(path, false));
        ASSERT_TRUE(carver.BuildLiveCellMap());
        ASSERT_TRUE(carver.ScanTable("Chat"));

        for (int64_t id : kDeleted) {
            EXPECT_NE(std::find(carved.begin(), carved.end(), RowOf(shape, id, false)), carved.end()) << "message " << id;
        }
        // A deleted message comes back only with its own values: the first column inferred right.
        for (const auto& row : carved) {
            const Value& text = row[static_cast<size_t>(shape.order[3])];
            if (!std::holds_alternative<std::string>(text)) continue;
            const std::string& message = std::get<std::string>(text);
            const int64_t id = message.rfind("ok ", 0) == 0 ? std::atoll(message.c_str() + 3) : 0;
            if (kDeleted.count(id)) {
                EXPECT_EQ(Printed(row), Printed(RowOf(shape, id, false)));
            }
        }
    }
}

namespace {

// Four conversations of short messages (ids below 128, so each freed cell's 4-byte free-block
// header covers its whole prefix and, with the key second, the first serial type).
constexpr int kConversations = 4;

std::string TableOf(int conversation) { return "Chat_" + std::to_string(conversation); }

struct Message {
    int conversation;
    int64_t id;
};

struct Deletion {
    const char* name;
    int perConversation;  // messages written to each conversation, interleaved
    // The statements that delete, run one transaction each (as a phone deletes).
    std::function<std::vector<std::string>()> statements;
    // The messages they delete.
    std::vector<Message> deleted;
};

// Where the deleted row's bytes after its first serial type still stand in the file: only those
// can be carved (a rebalance may have written over the rest).
bool StillPresent(const std::vector<uint8_t>& file, const std::vector<Value>& stored) {
    const std::vector<uint8_t> bytes = carvertest::StoredRecordBytes(stored);
    return std::search(file.begin(), file.end(), bytes.begin() + 1, bytes.end()) != file.end();
}

}  // namespace

TEST(CarverFreeBlock, ShortRowsFreedOutsideTheChainAreFound) {
    auto newest = [] {
        std::vector<std::string> sql;
        for (int c = 1; c <= kConversations; ++c)
            sql.push_back("DELETE FROM " + TableOf(c) + " WHERE MesLocalID=(SELECT max(MesLocalID) FROM " + TableOf(c) + ")");
        return sql;
    };
    auto range = [](int conversation, int64_t first, int64_t last) {
        std::vector<Message> m;
        for (int64_t id = first; id <= last; ++id) m.push_back({conversation, id});
        return m;
    };
    const Deletion deletions[] = {
        // The newest message lies at the start of the cell content area.
        {"the newest message of each conversation", 20, newest, {{1, 20}, {2, 20}, {3, 20}, {4, 20}}},
        // Row by row: the page's last cell resets its header, and its free-block chain is lost.
        {"a whole conversation on one page", 14,
         [] { return std::vector<std::string>{"DELETE FROM Chat_2 WHERE CreateTime > 0"}; }, range(2, 1, 14)},
        // Leaf pages in the middle of a longer conversation are emptied and go to the free list.
        {"the pages of a range of a long conversation", 120,
         [] { return std::vector<std::string>{"DELETE FROM Chat_3 WHERE MesLocalID BETWEEN 20 AND 110"}; },
         range(3, 20, 110)},
    };
    // The key second (the first serial type lost) and, for comparison, first.
    for (const Shape& shape : std::span(kShapes).first(2)) {
        for (const Deletion& deletion : deletions) {
            SCOPED_TRACE(std::string(shape.name) + ", " + deletion.name);
            const TempDir dir("carver-outside-chain");
            const std::string path = (dir / "chat.db").string();
            // Every message's text names its conversation and id; the rows by text.
            std::map<std::string, std::vector<Value>> rows;
            auto text = [](int c, int64_t id) { return std::string("c").append(std::to_string(c)).append(" m").append(std::to_string(id)); };
            {
                auto db = carvertest::CreateDatabase(path, 4096);
                for (int c = 1; c <= kConversations; ++c)
                    ASSERT_TRUE(carvertest::Exec(db.get(), "CREATE TABLE " + TableOf(c) + shape.columns));
                ASSERT_TRUE(carvertest::Exec(db.get(), "BEGIN"));
                for (int64_t id = 1; id <= deletion.perConversation; ++id) {
                    for (int c = 1; c <= kConversations; ++c) {
                        std::vector<Value> row = RowOf(shape, id * kConversations + c, true);
                        row[static_cast<size_t>(shape.order[1])] = id;
                        row[static_cast<size_t>(shape.order[3])] = text(c, id);
                        ASSERT_TRUE(carvertest::InsertRow(db.get(), TableOf(c), row));
                        row[static_cast<size_t>(shape.order[1])] = Value{};
                        rows.emplace(text(c, id), row);
                    }
                }
                ASSERT_TRUE(carvertest::Exec(db.get(), "COMMIT"));
                for (const std::string& sql : deletion.statements()) ASSERT_TRUE(carvertest::Exec(db.get(), sql));
            }
            const std::vector<uint8_t> file = carvertest::ReadFileBytes(path);
            std::set<std::string> present;
            for (const Message& m : deletion.deleted)
                if (StillPresent(file, rows.at(text(m.conversation, m.id)))) present.insert(text(m.conversation, m.id));
            // Only a rebalance writes over deleted rows, and only in the long conversation.
            if (deletion.perConversation < 100) {
                ASSERT_EQ(present.size(), deletion.deleted.size());
            }
            ASSERT_GT(present.size(), deletion.deleted.size() / 2);

            std::set<std::string> deletedTexts;
            for (const Message& m : deletion.deleted) deletedTexts.insert(text(m.conversation, m.id));
            std::set<std::string> found;
            IParserOwner owner;
            AffinityCarver carver(&owner, AffinityCarver::Acceptance::ByAffinity,
                                  [&](const AffinityCarver&, const CarvedRecord& r, int64_t) {
                                      std::vector<Value> row;
                                      for (int32_t i = 0; i < r.nColumns; ++i)
                                          row.push_back(carvertest::CarvedToValue(r.pKinds[i], r.pValues[i]));
                                      const Value& message = row[static_cast<size_t>(shape.order[3])];
                                      const auto* t = std::get_if<std::string>(&message);
                                      if (!t) return;
                                      // Each with its own values; without a rebalance no stale copy
                                      // of a live row is left either.
                                      if (deletion.perConversation < 100) {
                                          EXPECT_TRUE(deletedTexts.count(*t)) << "not deleted: " << Printed(row);
                                      }
                                      const auto it = rows.find(*t);
                                      ASSERT_NE(it, rows.end()) << Printed(row);
                                      EXPECT_EQ(Printed(row), Printed(it->second));
                                      found.insert(*t);
                                  });
            carver.SetDropLiveCopies(true);
            ASSERT_TRUE(carver.OpenDatabase(path, false));
            ASSERT_TRUE(carver.BuildLiveCellMap());
            ASSERT_TRUE(carver.ScanTable("Chat_1"));
            for (const std::string& t : present) EXPECT_TRUE(found.count(t)) << t;
        }
    }
}
