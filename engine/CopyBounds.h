// CopyBounds: the room of a damaged database's copy (rule W7 of DatabaseRebuild), measured on
// the copy as it is written: the whole copy, and each table's rows in it. What a bound leaves
// out is left out before SQLite's own page limit is met, which would end the whole copy.
// Borrows the copy's connection (inside its one transaction); the thread of that connection.
//
// Rules:
//   B1 the copy holds at most kCopyPagesPerPage pages for each page the original holds in data
//      (the holes of a sparse file count for nothing, whatever its length), and
//      kCopySlackPages more; SQLite's page limit of the copy is that.
//   B2 a table's rows may take kCopyPagesPerPage times the bytes they hold in the original, a
//      row's absent columns (stored before columns were added) counted at the bytes of their
//      declared defaults, which the copy writes into the row; and kTableSlackPages more. A
//      table measured past it after a leaf is left out alone.
//   B3 a row is let in only when its worst case in the copy (each value of its record turned to
//      text, its defaults, the cell around it) fits the room that B1 leaves after what is
//      measured, what the rows let in since take at their worst, and what the copy's schema
//      needs at the end; else its table is left out alone.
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

class CopyBounds {
public:
    // dataPages: the pages the original holds in data; reservedBytes: what the copy's schema
    // takes at the end.
    CopyBounds(sqlite3* copy, uint64_t dataPages, uint32_t usableSize, uint64_t reservedBytes);

    // Rule B1: SQLite's page limit of the copy.
    uint64_t MaxPages() const { return m_maxPages; }

    // The rows of a table begin to be written.
    void BeginTable();
    enum class Admitted { kYes, kTablePastItsBound, kCopyPastItsRoom };
    // Rules B2, B3 for the next row of the table: worst, the bytes it may take in the copy;
    // own, the bytes it holds in the original, its absent columns at their defaults. Measures
    // the copy every few pages.
    Admitted AdmitRow(uint64_t worst, uint64_t own);
    // Rule B2, measured on the copy: false when the table's rows passed their bound.
    bool TableWithinBound();
    // The pages the table's rows took, as last measured.
    uint64_t TablePages() const { return m_measured > m_start ? m_measured - m_start : 0; }

    // Rule B4 for an index on a table of `tablePages` pages and `rows` rows.
    bool IndexFits(uint64_t tablePages, uint64_t rows);

private:
    // Pages of the copy in use (its length less its free pages).
    uint64_t InUsePages();
    void Measure();
    // The most pages the rows let in since the last measure take: their local parts may leave
    // pages half full, their overflow pages are full.
    uint64_t PendingPages() const;
    bool Fits(uint64_t pages) const { return m_measured + pages <= m_roomPages; }

    sqlite3* m_copy;
    SqliteStmt m_pageCount, m_freePages;
    uint32_t m_usable;
    uint64_t m_maxPages;
    uint64_t m_roomPages;             // what rows and indexes may fill: B1 less the schema's reserve
    uint64_t m_measured = 0;          // pages in use when last measured
    uint64_t m_start = 0;             // when the table began
    uint64_t m_pendingLocal = 0;      // worst-case bytes on leaf pages let in since the last measure
    uint64_t m_pendingOverflow = 0;   // and overflow pages
    uint64_t m_ownBytes = 0;          // of the table, rule B2
};
