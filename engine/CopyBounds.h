// CopyBounds: the room of a damaged database's copy (rule W7 of DatabaseRebuild): the whole copy,
// and each table's rows in it. What a bound leaves out is left out before SQLite's own page limit
// is met, which would end the whole copy. The pages the copy takes are known at their worst
// from what was let in, and measured on the copy (a statement SQLite prepares again after every
// change of the copy's schema) only when that worst case comes near a bound. Borrows the
// copy's connection (inside its one transaction); the thread of that connection.
//
// Rules:
//   B1 the copy holds at most kCopyPagesPerPage pages for each page the original holds in data
//      (the holes of a sparse file count for nothing, whatever its length), and
//      kCopySlackPages more; SQLite's page limit of the copy is that.
//   B2 a table's rows may take kCopyPagesPerPage times the bytes they hold in the original, a
//      row's absent columns (stored before columns were added) counted at the bytes of their
//      declared defaults, which the copy writes into the row; and kTableSlackPages more. A
//      table past it is left out alone.
//   B3 a row is let in only when its worst case in the copy (each value of its record turned to
//      text, its defaults, the cell around it; its local part may leave pages half full) fits
//      the room that B1 leaves after what is in the copy, what the copy's schema needs at the
//      end and kUnforeseenPages for what SQLite makes that is not foreseen here (a full-text
//      table's own tables); else its table is left out alone.
//   B4 an index is made only when its worst case fits that room: an index holds a part of each
//      row of its table and the row's key, so it takes at most half as much again as the
//      table's pages and the keys.
#pragma once

#include "CHandles.h"

#include <sqlite3.h>

#include <cstdint>

inline constexpr uint64_t kCopyPagesPerPage = 2;
inline constexpr uint64_t kCopySlackPages = 64;
inline constexpr uint64_t kTableSlackPages = 8;
inline constexpr uint64_t kUnforeseenPages = 32;

class CopyBounds {
public:
    // dataPages: the pages the original holds in data; reservedBytes: what the copy's schema
    // takes at the end.
    CopyBounds(sqlite3* copy, uint64_t dataPages, uint32_t usableSize, uint64_t reservedBytes);

    // Rule B1: SQLite's page limit of the copy.
    uint64_t MaxPages() const { return m_maxPages; }

    // The copy changed in a way not foreseen here (an object SQLite made itself): the next
    // decision measures it.
    void Changed() { m_measureNext = true; }

    // The rows of a table begin to be written (its table made just before).
    void BeginTable();
    enum class Admitted { kYes, kTablePastItsBound, kCopyPastItsRoom };
    // Rules B2, B3 for the next row of the table: worst, the bytes it may take in the copy;
    // own, the bytes it holds in the original, its absent columns at their defaults.
    Admitted AdmitRow(uint64_t worst, uint64_t own);
    // Rule B2 once the table's rows are in: false when they passed their bound. `exact`: the
    // pages they took are wanted as they are (for the indexes on the table), not only at their
    // worst, unless they are few.
    bool TableWithinBound(bool exact = false);
    // The pages the table's rows took: measured, or at their worst.
    uint64_t TablePages() const { return m_tablePages; }

    // Rule B4 for an index on a table of `tablePages` pages and `rows` rows; the index is then
    // counted at its worst.
    bool IndexFits(uint64_t tablePages, uint64_t rows);

private:
    // Worst-case pages, kept as the bytes that may sit on leaf pages (half full at the worst)
    // and the pages that are full.
    struct Worst {
        uint64_t local = 0, full = 0;
        uint64_t Pages(uint32_t usable) const;
        void Add(uint64_t bytes, uint32_t usable);  // a record of that many bytes at the most
        Worst With(const Worst& more) const;
    };
    // Pages of the copy in use (its length less its free pages), measured now.
    void Measure();
    // Whether `more` fits the room after what is in the copy at the worst; measures the copy
    // when it would not at the worst.
    bool Fits(const Worst& more);
    uint64_t Allowance() const;  // rule B2, of the table so far

    sqlite3* m_copy;
    SqliteStmt m_inUse;
    uint32_t m_usable;
    uint64_t m_maxPages;
    uint64_t m_roomPages;      // what rows and indexes may fill: B1 less the schema and the unforeseen
    uint64_t m_measured = 0;   // pages in use when last measured
    Worst m_since;             // let in since
    bool m_measureNext = true;
    // The table being written: its start (measured, or the last measure and at most
    // m_startLag pages more), what it let in at the worst, and the bytes it holds (rule B2).
    uint64_t m_start = 0, m_startLag = 0;
    Worst m_table;               // let in since the table began, or since it was last measured
    uint64_t m_tableBase = 0;    // its pages when last measured (else the start's lag)
    uint64_t m_ownBytes = 0;
    uint64_t m_tablePages = 0;
};
