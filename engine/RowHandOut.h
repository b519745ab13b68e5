// RowHandOut: rule G13 of QueryGuard for one statement: the texts and blobs of each row that a
// step reaches are counted against what the statement's connection may hand out before the row
// is given, and the step that passes it ends the read there. The one count of every read that
// hands out the values of a backup database's rows: the parsers' live reads (LiveRow), the
// manifest's walk and the scans of its indexes, the carver's look at the live rows. Borrows the
// statement, which must outlive it; the thread of the statement's connection.
#pragma once

#include "QueryGuard.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

class RowHandOut {
public:
    explicit RowHandOut(sqlite3_stmt* statement);

    // sqlite3_step with the row it reaches counted: SQLITE_ROW when the row may be given;
    // SQLITE_TOOBIG, with Refused(), when its values pass what the connection may still hand
    // out, or a row of the connection passed it before; otherwise what the step answered. A
    // connection without bounds counts nothing.
    int Step();
    // For a read that steps itself and reads every text and blob of the row it reached (so that
    // each value is looked at once): counts their bytes; false, with Refused(), when they pass
    // what the connection may still hand out, or a row of the connection passed it before.
    bool Take(uint64_t bytes);
    // The last row stepped to, or taken, was refused by the bound: the read ends there.
    bool Refused() const { return m_refused; }
    // For the log: the bound that was passed, and what makes a read pass it.
    std::string Reason() const;

private:
    sqlite3_stmt* m_statement;
    HandOut* m_handOut;  // of the connection; null: none counted
    int m_columns;
    bool m_refused = false;
};
