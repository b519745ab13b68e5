/*
 * Reads the Files table forwards and, when SQLite reports an error, seeks past the unreadable keys
 * and carries on. Run drains m_all first; an error sends it to StepOver, which probes with m_from,
 * reads the gap backwards with a descending statement and leaves m_from on a delivered row for
 * Drain to continue from. m_last and m_beforeLast follow the rows handed to the callback and
 * supply the next anchors, while m_frontier keeps later searches from starting below an earlier
 * success.
 */
#include "ManifestRowWalk.h"

#include "SqlHelpers.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Every statement reads the columns ReadManifestDbRow expects.
constexpr const char* kAll = "SELECT fileID, domain, relativePath, file, rowid FROM Files ORDER BY rowid";
constexpr const char* kFrom =
    "SELECT fileID, domain, relativePath, file, rowid FROM Files WHERE rowid >= ?1 ORDER BY rowid";
// Both bounds are exclusive: the anchor was given before and the landed row is given from m_from,
// so including either would deliver it twice.
constexpr const char* kBackBelow =
    "SELECT fileID, domain, relativePath, file, rowid FROM Files WHERE rowid < ?1 AND rowid > ?2 ORDER BY rowid DESC";
// Without an upper bound SQLite starts at the last row without searching a page for a key.
constexpr const char* kBackFromEnd =
    "SELECT fileID, domain, relativePath, file, rowid FROM Files WHERE rowid > ?1 ORDER BY rowid DESC";

constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();

// The type is tested first because sqlite3_column_text would convert a number to text. Null,
// another type and empty text all give an empty view.
std::string_view TextColumn(sqlite3_stmt* st, int column) {
    if (sqlite3_column_type(st, column) != SQLITE_TEXT) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    const int bytes = sqlite3_column_bytes(st, column);
    return text && bytes > 0 ? std::string_view(text, size_t(bytes)) : std::string_view();
}

}  // namespace

// The blob span points into SQLite's memory and holds only until the statement is stepped or
// reset, which is why ReadBack copies its rows.
ManifestDbRow ReadManifestDbRow(sqlite3_stmt* st) {
    ManifestDbRow row;
    row.sStoredFileId = TextColumn(st, 0);
    row.sDomain = TextColumn(st, 1);
    row.sRelativePath = TextColumn(st, 2);
    if (sqlite3_column_type(st, 3) == SQLITE_BLOB) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(st, 3));
        const int bytes = sqlite3_column_bytes(st, 3);
        if (data && bytes > 0) row.file = std::span<const uint8_t>(data, size_t(bytes));
    }
    row.nRowid = sqlite3_column_int64(st, 4);
    return row;
}

ManifestDbRow ManifestRowWalk::HeldRow::View() const { return {fileId, domain, path, file, rowid, false}; }

// The callback and the skip list are kept by reference and must outlive the walk.
ManifestRowWalk::ManifestRowWalk(sqlite3* db, const ManifestRowFn& onRow, std::vector<ManifestDbSkip>& skipped)
    : m_db(db), m_onRow(onRow), m_skipped(skipped) {}

// True also when the callback stopped the walk or the stretch limit ended it.
bool ManifestRowWalk::Run() {
    m_all = PrepareStatement(m_db, kAll);
    m_from = PrepareStatement(m_db, kFrom);
    m_backBelow = PrepareStatement(m_db, kBackBelow);
    m_backFromEnd = PrepareStatement(m_db, kBackFromEnd);
    if (!m_all || !m_from || !m_backBelow || !m_backFromEnd) return false;
    Step step = Drain(m_all.get());
    for (int stretches = 0; step == Step::kDamage; ++stretches) {
        if (stretches == kMaxStretches) {  // rule R5
            m_skipped.push_back({m_last, std::nullopt,
                                 "more than " + std::to_string(kMaxStretches) + " damaged stretches: " + m_reason});
            break;
        }
        step = StepOver();
        if (step == Step::kRow) step = Drain(m_from.get());
    }
    return true;
}

ManifestRowWalk::Step ManifestRowWalk::Drain(sqlite3_stmt* st) {
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return Step::kDone;
        if (rc != SQLITE_ROW) {
            // Copied at once, since later calls on the connection replace the message.
            m_reason = sqlite3_errmsg(m_db);
            return Step::kDamage;
        }
        if (Give(st) == Step::kStopped) return Step::kStopped;
    }
}

ManifestRowWalk::Step ManifestRowWalk::Give(sqlite3_stmt* st) {
    const ManifestDbRow row = ReadManifestDbRow(st);
    m_beforeLast = std::exchange(m_last, row.nRowid);
    return m_onRow(row) ? Step::kRow : Step::kStopped;
}

ManifestRowWalk::Step ManifestRowWalk::StepOver() {
    const std::optional<int64_t> anchor = m_last, earlier = m_beforeLast;
    const std::string reason = m_reason;
    bool found = false;
    Step step = StepOverFrom(anchor, found);
    // If 7 was read and then a damaged 5000000000, nothing may lie above the latter, so the search
    // restarts from 7.
    if (!found && anchor && earlier && *earlier < *anchor) step = StepOverFrom(earlier, found);  // rule R4
    if (!found) m_skipped.push_back({anchor, std::nullopt, reason});
    return step;
}

ManifestRowWalk::Step ManifestRowWalk::StepOverFrom(std::optional<int64_t> anchor, bool& found) {
    const std::string reason = m_reason;
    int64_t base = anchor.value_or(0);
    if (m_frontier) base = std::max(base, *m_frontier);  // rule R5
    const std::optional<int64_t> key = FirstReadableKey(base);
    std::optional<int64_t> landed;
    if (key) {
        m_frontier = key;
        landed = sqlite3_column_int64(m_from.get(), 4);
    }
    bool whole = false;
    const std::vector<HeldRow> back = ReadBack(landed, anchor, whole);
    found = key || !back.empty();
    // With anchor 100, a landing on 113 and 110 to 112 read back before an error, the skip runs
    // from 100 to 110; with nothing read back it runs to 113. A walk back that reached the anchor
    // lost nothing, even if rowids are missing between.
    if (found && !whole) m_skipped.push_back({anchor, back.empty() ? landed : back.front().rowid, reason});
    for (const HeldRow& row : back) {
        m_beforeLast = std::exchange(m_last, row.rowid);
        if (!m_onRow(row.View())) return Step::kStopped;
    }
    if (!key) return Step::kDone;
    return Give(m_from.get());  // m_from still stands on the row it landed on
}

bool ManifestRowWalk::SeekFrom(int64_t key) {
    sqlite3_reset(m_from.get());
    sqlite3_bind_int64(m_from.get(), 1, key);
    return sqlite3_step(m_from.get()) == SQLITE_ROW;
}

std::optional<int64_t> ManifestRowWalk::FirstReadableKey(int64_t base) {
    // Rule R2: steps of 1, 2, 4, ... above the base until a seek lands on a row.
    int64_t failed = base;
    std::optional<int64_t> lands;
    for (int64_t step = 1; base <= kHighest - step; step *= 2) {
        if (SeekFrom(base + step)) {
            lands = base + step;
            break;
        }
        failed = base + step;
        // Doubling a step of 2^62 would overflow int64_t.
        if (step > kHighest / 2) break;
    }
    if (!lands) return std::nullopt;
    // Then halves the last step down to the smallest key that still lands on a row.
    int64_t low = failed, high = *lands;
    // Keeps low failing and high landing. From base 100, if 108 fails and 116 lands, the probes
    // 112 (fails), 114 and 113 (both land) end at 113.
    while (high - low > 1) {
        const int64_t middle = low + (high - low) / 2;
        (SeekFrom(middle) ? high : low) = middle;
    }
    // The last probe may have failed, so m_from is put back on the row for the caller to read.
    if (!SeekFrom(high)) return std::nullopt;
    return high;
}

std::vector<ManifestRowWalk::HeldRow> ManifestRowWalk::ReadBack(std::optional<int64_t> below,
                                                                std::optional<int64_t> anchor, bool& whole) {
    // Rule R3: in descending order down to the anchor, kept as copies, given in rowid order.
    sqlite3_stmt* st = below ? m_backBelow.get() : m_backFromEnd.get();
    sqlite3_reset(st);
    const int64_t low = anchor.value_or(kLowest);
    if (below) {
        sqlite3_bind_int64(st, 1, *below);
        sqlite3_bind_int64(st, 2, low);
    } else {
        sqlite3_bind_int64(st, 1, low);
    }
    std::vector<HeldRow> rows;
    int rc = SQLITE_DONE;
    while (rows.size() < kMaxRowsReadBack && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const ManifestDbRow row = ReadManifestDbRow(st);
        rows.push_back({std::string(row.sStoredFileId), std::string(row.sDomain), std::string(row.sRelativePath),
                        std::vector<uint8_t>(row.file.begin(), row.file.end()), row.nRowid});
    }
    // Reaching the row cap leaves rc at SQLITE_ROW, so a capped walk counts as incomplete, like
    // one ended by an error.
    whole = rc == SQLITE_DONE;
    sqlite3_reset(st);
    std::reverse(rows.begin(), rows.end());
    return rows;
}
