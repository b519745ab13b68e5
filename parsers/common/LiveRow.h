// LiveRow: one prepared query over a phone database and its current row, read column by name
// and SQLite type: each accessor gives a value only when the column is in the query and holds
// that type, so a parser drops a row whose column breaks its rule with one test. Every row's
// texts and blobs are counted against what the connection may hand out (rule G13 of
// QueryGuard) before the row is given: the read that passes it ends there. Owns its
// statement; the connection and the tally are borrowed and must outlive it. The thread
// of the connection.
#pragma once

#include "CHandles.h"
#include "LiveReadTally.h"
#include "RowHandOut.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LiveRow {
public:
    // The statement, or nullopt when the text does not prepare (a missing table or column).
    // tally, when given, counts the rows Step reaches and hears of a read that stops on an error.
    static std::optional<LiveRow> Prepare(sqlite3* db, const std::string& sql, LiveReadTally* tally = nullptr);

    // Moves to the next row; false at the end or on an error (told to the tally once).
    bool Step();
    // SQLite's extended code of the error that ended the rows (SQLITE_TOOBIG for rule G13);
    // SQLITE_OK while none did.
    int Failure() const { return m_failure; }
    // Why the rows ended: SQLite's message, or the bound that cut them.
    const std::string& Reason() const { return m_reason; }
    // The rows Step reached.
    uint64_t Rows() const { return m_rows; }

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
    LiveRow(SqliteStmt statement, LiveReadTally* tally);
    int Column(std::string_view name) const;

    SqliteStmt m_statement;
    LiveReadTally* m_tally = nullptr;
    RowHandOut m_handOut;  // rule G13, over m_statement
    uint64_t m_rows = 0;  // reached by this statement
    bool m_stopTold = false;
    int m_failure = SQLITE_OK;
    std::string m_reason;
    std::vector<std::string> m_names;
};

// The SQL text with every "%T" replaced by the table name quoted as an identifier, read through
// the table's own b-tree (OwnTreeOf): no index decides which rows a parser reads.
std::string TableSql(std::string_view pattern, std::string_view table);
