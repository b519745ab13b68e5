// LiveRow: one prepared query over a phone database and its current row, read column by name
// and SQLite type: each accessor gives a value only when the column is in the query and holds
// that type, so a parser drops a row whose column breaks its rule with one test. Owns its
// statement; the connection and the row counter are borrowed and must outlive it. The thread
// of the connection.
#pragma once

#include "CHandles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LiveRow {
public:
    // The statement, or nullopt when the text does not prepare (a missing table or column).
    // rowCounter, when given, counts the rows Step reaches.
    static std::optional<LiveRow> Prepare(sqlite3* db, const std::string& sql,
                                          uint64_t* rowCounter = nullptr);

    // Moves to the next row; false at the end or on an error.
    bool Step();

    // Type of the column in the current row (SQLITE_INTEGER ...); 0 for a column not queried.
    int Type(std::string_view name) const;
    // INTEGER only: the 64-bit value / its low 32 bits as a signed value.
    std::optional<int64_t> Integer(std::string_view name) const;
    std::optional<int32_t> Integer32(std::string_view name) const;
    // FLOAT only.
    std::optional<double> Float(std::string_view name) const;
    // A FLOAT or an INTEGER (numeric columns keep whole values as integers) as a double.
    std::optional<double> Number(std::string_view name) const;
    // TEXT or BLOB: a copy of the bytes.
    std::optional<std::string> Bytes(std::string_view name) const;
    // TEXT only.
    std::optional<std::string> Text(std::string_view name) const;

private:
    LiveRow(SqliteStmt statement, uint64_t* rowCounter);
    int Column(std::string_view name) const;

    SqliteStmt m_statement;
    uint64_t* m_rowCounter = nullptr;
    std::vector<std::string> m_names;
};

// The SQL text with every "%T" replaced by the table name quoted as an identifier.
std::string TableSql(std::string_view pattern, std::string_view table);
