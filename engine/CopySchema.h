// CopySchema: the schema table of a damaged database's copy while its objects are made, kept so
// that making them costs their number, not its square. SQLite's making of each table or index
// reads the whole of the schema table and walks every table it holds in memory; so the rows of
// every batch of objects are taken out of the schema table and kept aside, SQLite forgets them,
// and at the end they go back in the order they were made, to be read once by whoever opens the
// copy. Holds the names of every object made, which SQLite no longer sees. Borrows the copy's
// connection (inside its one transaction); the thread of that connection.
//
// Rules:
//   C1 after kObjectsPerBatch objects (or a few more: one table, or one virtual table with the
//      tables it makes for itself) the schema table's rows are taken out and kept in the order
//      of their rowids; their b-trees stay where SQLite made them (the copy has no auto-vacuum,
//      so no page of them moves).
//   C2 the tables held (a table whose rows or indexes are still being made) stay in the schema
//      table with the indexes SQLite made for their keys, lent back after each taking out; a
//      row lent back is kept aside once only.
//   C3 SQLite forgets what it read of the schema (writable_schema RESET) and reads again only
//      what the schema table still holds.
//   C4 at the end every row kept aside goes back in the order it was kept: each table before
//      its indexes, a virtual table before the tables it made.
//   C5 a name the copy holds already (tables and indexes share one namespace, without regard to
//      ASCII case) is found here, whether SQLite still sees it or not.
#pragma once

#include "CHandles.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CopySchema {
public:
    enum class Kind { kTable, kOwnTable, kVirtualTable, kIndex };

    explicit CopySchema(sqlite3* copy) : m_copy(copy) {}

    // Rule C5: what the copy holds by the name; nullopt: nothing.
    std::optional<Kind> Find(const std::string& name) const;
    // An object made under the name (kOwnTable: a table a virtual table made for itself).
    void Made(const std::string& name, Kind kind);

    // Rule C2: the tables whose rows or indexes are being made; empty when none.
    void Hold(const std::vector<std::string>& tables);

    // Rule C1: takes the rows out when a batch is full; SQLite's code (SQLITE_OK when nothing
    // failed). Only between statements: none of the copy's may be running.
    int SetAsideWhenFull();
    // Rule C4: every row back into the schema table; SQLite's code.
    int Restore();

    static constexpr uint32_t kObjectsPerBatch = 128;

private:
    // type, name, tbl_name, rootpage, sql: as SQLite stored them (in the copy's encoding).
    using Row = std::array<SqliteValue, 5>;
    int SetAside();
    // Writes the rows into the schema table (writable_schema on); their rowids into *rowids.
    int Insert(const std::vector<Row>& rows, std::unordered_set<int64_t>* rowids);
    int Run(const char* sql);

    sqlite3* m_copy;
    std::unordered_map<std::string, Kind> m_names;  // by NameKey
    std::unordered_set<std::string> m_held;         // by NameKey
    std::unordered_set<int64_t> m_lent;             // rowids of rows lent back, kept aside already
    std::vector<Row> m_aside;
    uint32_t m_sinceAside = 0;
};
