// ManifestRowWalk: walks the rows of the Files table of a Manifest.db in rowid order (the order
// the table stores them) and goes on past the cells and pages that SQLite cannot read, instead
// of ending at the first. The rowids are the table's keys, so a stretch that cannot be read is
// stepped over by seeking past it:
//   R1. The walk steps through the rows in rowid order. When SQLite reports damage, the rows
//       after the last one read (its rowid: the anchor) are looked for afresh.
//   R2. The first readable row past the damage: seeks to rowid >= anchor+1, anchor+2,
//       anchor+4, ... until one lands on a row (a seek into a damaged page fails there, one past
//       its keys lands in the next page), then halves the last step back down to the smallest
//       key that still lands on a row.
//   R3. From that row back down to the anchor, a walk in descending order reads the rows that
//       lie after the damage in the same page, up to the damage (at most kMaxRowsReadBack);
//       they are given in rowid order, then that row, and the walk goes on forwards (R1).
//   R4. When neither finds a row and the anchor lies above the rowid read before it (a damaged
//       rowid can read as a huge number), R2 and R3 run once more from that earlier rowid.
//   R5. Every seek of R2 starts above the key of the last successful one, and at most
//       kMaxStretches damaged stretches are stepped over; then the walk ends.
// Each stretch whose rows could not all be read is noted as a ManifestDbSkip. One walk per call,
// on the thread that owns the connection.
#pragma once

#include "CHandles.h"
#include "ManifestDbRow.h"

#include <optional>
#include <string>
#include <vector>

// The row at which the statement stands; its first five columns must be fileID, domain,
// relativePath, file, rowid.
ManifestDbRow ReadManifestDbRow(sqlite3_stmt* st);

class ManifestRowWalk {
public:
    static constexpr int kMaxStretches = 4096;
    static constexpr size_t kMaxRowsReadBack = 65536;

    ManifestRowWalk(sqlite3* db, const ManifestRowFn& onRow, std::vector<ManifestDbSkip>& skipped);
    // False when the statements cannot be prepared (nothing is read then).
    bool Run();

private:
    enum class Step { kRow, kDone, kDamage, kStopped };
    // A copy of a row read while walking back (R3), given after the walk.
    struct HeldRow {
        std::string fileId, domain, path;
        std::vector<uint8_t> file;
        int64_t rowid;
        ManifestDbRow View() const;
    };

    // Steps the statement to its end, giving each row (R1).
    Step Drain(sqlite3_stmt* st);
    // Gives the row the statement stands on and notes its rowid.
    Step Give(sqlite3_stmt* st);
    // R2 to R4 after damage; kRow leaves m_from on a row already given, to go on from.
    Step StepOver();
    // R2 and R3 from one anchor (none: nothing read yet).
    Step StepOverFrom(std::optional<int64_t> anchor, bool& found);
    // R2: whether the seek to rowid >= key lands on a row (m_from then stands on it).
    bool SeekFrom(int64_t key);
    std::optional<int64_t> FirstReadableKey(int64_t base);
    // R3: the rows below `below` (none: from the end) and above the anchor, in rowid order;
    // `whole` tells whether the walk back reached the anchor (no row between was lost).
    std::vector<HeldRow> ReadBack(std::optional<int64_t> below, std::optional<int64_t> anchor, bool& whole);

    sqlite3* m_db;
    const ManifestRowFn& m_onRow;
    std::vector<ManifestDbSkip>& m_skipped;
    SqliteStmt m_all, m_from, m_backBelow, m_backFromEnd;
    std::optional<int64_t> m_last, m_beforeLast;  // rowids of the last two rows read
    std::optional<int64_t> m_frontier;            // the key of the last seek that landed on a row
    std::string m_reason;                         // SQLite's message for the damage in hand
};
