// Short freed rows whose first serial type SQLite overwrote with the free-block header: a chat
// table whose integer key is its second column (keys below 128 leave payload length, rowid,
// header length and the first serial type in those 4 bytes), beside tables with the key first,
// with no integer key and with a text first column. Deleted rows include runs of neighbours,
// whose free blocks SQLite joins.
#include "AffinityCarver.h"
#include "CarverTestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using carvertest::Value;

struct Shape {
    const char* name;
    const char* createSql;
    // Where each of the logical columns (TableVer, id, CreateTime, Message, Status, ImgStatus,
    // Type, Des) stands in the table.
    std::vector<int> order;
    bool idIsKey;  // the id column is the INTEGER PRIMARY KEY (stored as NULL, given back empty)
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
    const Shape shapes[] = {
        {"chat table, key second",
         "CREATE TABLE Chat(TableVer INTEGER DEFAULT 1, MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, CreateTime "
         "INTEGER DEFAULT 0, Message TEXT, Status INTEGER DEFAULT 0, ImgStatus INTEGER DEFAULT 1, Type INTEGER, Des "
         "INTEGER)",
         {0, 1, 2, 3, 4, 5, 6, 7}, true},
        {"key first",
         "CREATE TABLE Chat(MesLocalID INTEGER PRIMARY KEY AUTOINCREMENT, TableVer INTEGER DEFAULT 1, CreateTime "
         "INTEGER, Message TEXT, Status INTEGER, ImgStatus INTEGER, Type INTEGER, Des INTEGER)",
         {1, 0, 2, 3, 4, 5, 6, 7}, true},
        {"no integer key",
         "CREATE TABLE Chat(TableVer INTEGER DEFAULT 1, MesLocalID INTEGER, CreateTime INTEGER, Message TEXT, Status "
         "INTEGER, ImgStatus INTEGER, Type INTEGER, Des INTEGER)",
         {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {"text first, key second",
         "CREATE TABLE Chat(Message TEXT, MesLocalID INTEGER PRIMARY KEY, TableVer INTEGER, CreateTime INTEGER, Status "
         "INTEGER, ImgStatus INTEGER, Type INTEGER, Des INTEGER)",
         {2, 1, 3, 0, 4, 5, 6, 7}, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string path = carvertest::MakeTempDir("carver-freeblock") + "/chat.db";
        {
            // One page holds the whole table: the deleted rows lie only in its free blocks, with no
            // stale copies that a page split would leave elsewhere.
            auto db = carvertest::CreateDatabase(path, 16384);
            ASSERT_TRUE(carvertest::Exec(db.get(), std::string(shape.createSql) + "; BEGIN;"));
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
