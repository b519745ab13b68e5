// PageSurvey: reads every page of a database file that its b-trees, free list and overflow
// chains reach, checking each page and cell by the rules SQLite reads them by, so that damage
// is found before SQL reads the rows (SQLite ends a whole query at the first damaged page),
// and finds the table leaves that no b-tree reaches any more. A whole database costs one read
// of its b-tree pages; the survey of a damaged one tells, per b-tree, which leaves still hold
// rows, what was passed over (pages, cells, key ranges), and which lost leaves hold rows of
// which table (LostLeaves.cpp). Work and memory follow the pages the file holds data in and
// those its b-trees reach, whatever its length or its header claim; a stop ends the walk within
// a page. Borrows the file; one thread.
//
// Database header (the first 100 bytes of page 1), the fields read here:
//   offset | size | meaning
//   24     | 4    | file change counter
//   28     | 4    | database size in pages (valid when not 0 and the counter at 92 equals the one at 24)
//   32     | 4    | first free-list trunk page
//   36     | 4    | free pages: trunks and leaves of the free list
//   52     | 4    | largest root page of an auto-vacuum database (0: no pointer-map pages)
//   92     | 4    | the change counter the size at 28 is valid for
// Free-list trunk page: next trunk u32 | leaf count u32 | leaf page numbers u32 × count.
// Pointer-map page (auto-vacuum): one entry for each page after it, up to the next such page:
//   type u8 (1 root page, 2 free page, 3 first overflow page, 4 later overflow page, 5 other
//   b-tree page) | parent page u32 (0 for types 1 and 2).
// Rules of the walk (each break is a SurveyDamage of the b-tree, with its page):
//   S1 a b-tree page has the type of its b-tree (table: 5 or 13; index: 2 or 10), lies within
//      the file and is reached once, within its b-tree or across b-trees (one owner per page);
//      the root of a b-tree of the schema is no other b-tree's child. A link that breaks this
//      hides that child's pages.
//   S2 its cell count fits the room after its header; its cells are read by BtreeCell's rules
//      K1 to K5 (a header that spills read from its overflow chain as far as its length), each
//      overflow chain by OverflowChain's, no overflow page taken by two cells; a cell that breaks
//      them is passed over, and the leaf keeps which (the copy writes none of them). In one
//      survey an overflow page is read for one cell at most, its chain whole or broken: a read
//      of a header or chain that meets a page read before stops there.
//   S3 the keys of a table page rise strictly and lie in the range its parent gives the link
//      ((the key before, the link's key]); a leaf most of whose cells lie outside it, or whose
//      records hold more columns than its table, is another b-tree's page: the link is broken
//      (S1); a cell alone outside it, or not above the key before it, is passed over by the
//      walk and kept as misplaced: a key of a parent may be the damaged one, so that its rows
//      are judged by what the file witnesses (LostLeaves.cpp), read as the table's or carved,
//      never dropped.
//   S4 b-trees are at most kMaxDepth interior levels deep.
//   S5 pages that no b-tree, overflow chain or the free list reaches (nor pointer-map pages,
//      nor the lock-byte page) and that read as b-tree pages are lost pages: the database is
//      damaged. Pages past the database's size (a file longer than its header tells) are none,
//      unless rule S9 finds the size false; nor are the pages of a sparse file's holes (zeros).
//   S6 at most kMaxDamage damage records are kept per b-tree, kMaxDatabaseDamage per database;
//      a b-tree past them still counts as damaged, and the places in its walk where it lost
//      pages are kept past them (each with the leaves read before it, the keys its link gave
//      and the page it names), so that every lost leaf of it can be judged (LostLeaves.cpp):
//      past kMaxDatabaseDamage of them, a place where the walk read no leaf since the last is
//      kept as one with it, the keys of both, the page it names unknown.
//   S7 a page that nothing above reaches, no b-tree page, and that reads as a free-list trunk
//      page (next trunk and leaf count within bounds, every leaf it names a page of the file
//      that no b-tree or overflow chain reaches) is a trunk the free list no longer reaches (its
//      first trunk pointer lost, or a trunk before it): the leaves it names may be freed pages.
//   S8 a page where an auto-vacuum database keeps a pointer map is one only when its content
//      reads as one (every entry of a page the header counts of a type 1 to 5, with a parent
//      page of the file exactly for types 3 to 5; a b-tree page never does: a leaf's first byte
//      is no entry type, an interior page's pointers are no entries): the header's field alone,
//      which SQLite does not need to read a database, takes no page from a b-tree.
//   S9 the header's page count is a claim; the pages the file holds are read. A b-tree or chain
//      that reaches past it (SQLite would stop there) is damage, and the pages past it are then
//      searched for lost pages as every other.
//   S10 entries of the schema that name one root page (of one b-tree layout) are walked once,
//      with the columns of the widest of them; the pages go to those whose declared columns hold
//      its widest record most tightly (to each of them when several declare as many: the first
//      keeps them, the others name it, SurveyedTree::sameAs): the others get no page, and the
//      database is damaged. Each is told.
//   S11 lost leaves given to one table whose keys overlap: one whose keys lie in a gap between
//      two keys of another holds rows deleted from it (a likelihood) and is carved; of versions of
//      one leaf (keys they share), one stays the table's page, chosen by what the witnesses say
//      (WitnessRanks.h): the table's whole indexes (the one holding the most rows they name), then
//      what the pages hold (the one whose free space holds the bytes of another's rows that differ
//      from its own, which SQLite leaves of a rewritten row); then the likelihoods: the one that
//      lacks rows the other holds between its own first and last key (taken out since, as rows are
//      added above a table's keys; what one lacks outside its own keys tells nothing, as a page
//      takes rows in from its neighbour), else the one holding the most rows, never the one that
//      lies later in the file. Versions whose keys are apart (two leaves that an older page
//      spanned) both stay. The others are carved as deleted rows, and the log names them
//      (TwinLeaves.cpp); where a likelihood chose, their rows come out as deleted rows also where
//      the version kept holds a row of their key (SurveyedTree::setAside).
//   S13 an index that lists every row of its table (no partial index) holds as many entries
//      (cells of its leaves and interior pages) as the table holds rows (the cells of its leaves;
//      of a table WITHOUT ROWID, of its interior pages too), when neither b-tree is otherwise
//      damaged: one of sound shape that lacks rows or lists others is damage, so that no read
//      takes a table's rows from it (SQLite walks an index of a table WITHOUT ROWID whatever a
//      query asks). The count says that one of the two is wrong, not which: the index stays a
//      witness of which rows the table holds (LostLeaves.cpp, rule A3a), the walk that followed a
//      bent link being as likely the short side.
//   S14 a table page (leaf or interior) that links of two rowid tables reach, or a leaf one of
//      them refused as another b-tree's (S3) that a link of another reaches, is settled once every
//      b-tree is walked (ContestedPages.cpp), by which of them it fits: the keys of the records
//      of the page (of an interior page, of the leaves under it, those its walk refused as
//      another b-tree's counted too, but for those a link of another table reaches, which their
//      own contest settles) in the link's range, then those records of the table's declared
//      columns (its INTEGER PRIMARY KEY's place NULL where that is the first column), then of
//      no more columns than declared; a tie keeps it with the tree that reached it first.
//      When a page goes to another tree than its first walker, the b-trees are walked again,
//      each settled page by its winner's link alone: its cells are read under that link's
//      range, and the chains they name read for them (so the b-trees are walked twice at the
//      most: the walk again settles no page anew). The link that loses is broken (rule S1):
//      the keys it gives are lost, and the leaves it hid are found again as lost leaves of its
//      table. A leaf refused is read again only for a tree it fits, or as a lost leaf, the
//      pages of its spilled headers read again with it.
//   S12 a survey of the shapes alone (Reading::kShapes) reads the interior pages and the
//      pages no link and no free list names, and no leaf under a link: a sound b-tree keeps
//      its leaves at one depth, that of the first leaf its walk meets, and a page at that depth
//      is taken as a leaf unread (SQLite's walk reads it, and refuses it if it is none). It
//      finds what rules S1, S4, S5 and S10 find (a page two links reach, which SQLite's own walk
//      would read again and again; a leaf no link reaches) at the cost of the interior pages;
//      rule S13 only for the b-trees whose leaves it read (a root leaf). A tree deeper than its
//      first leaf hides the pages under its unread leaves, which are then found unreached. Of
//      each rowid table that indexes list every row of, one such index (of the fewest leaves)
//      has its leaves read for their cell counts (S15 with them): a count of the table's rows
//      that does not come from the table's own walk, for a reader to hold that walk against.
//   S15 the cells that stand whole past a page's count (BtreeCell's rule K6) are the page's own,
//      read as every other: the count is damage, so that no read takes the page's rows from
//      SQLite, which reads no cell past it.
//   S16 every leaf of a b-tree lies at one depth. A walk that meets leaves at more than one
//      depth walks the b-tree again, holding its leaves to the depth most of them lie at: a
//      link that reaches a leaf above it, or an interior page at it, is broken (rule S1; a link
//      moved onto a freed leaf, or onto a page of another level), and the subtree it hid is
//      found again as lost pages. A survey of the shapes holds every leaf to the depth of the
//      first one its walk met.
//   S17 the free list is whole when its walk reads every trunk to the last, names no page twice
//      (nor a trunk as a leaf), names no page judged a b-tree's or a chain's (S18), the trunks and
//      leaves it names are as many as the database header counts free pages (offset 36), and no
//      page contradicts it (S21 to S23): then no page that no b-tree reaches is a page a table
//      freed (LostLeaves.cpp).
//   S18 a page that a link reaches and the free list names shows that one of the two is wrong,
//      never which. A leaf of a rowid table so named (the list whole by its count) is judged by
//      the witnesses (WitnessRanks.h, BentLinks.cpp): the table's whole indexes (every one names
//      its rows: the b-tree's; none names one of them: a freed page); the link and the list, two
//      intact witnesses that disagree on the page, say nothing of it; then the likelihoods: a leaf
//      that no b-tree reaches, of the table's columns, whose keys fit the link's bounds (S19) and in
//      a gap between two of whose keys the named leaf's keys lie, or one bit from it whose keys fill
//      the bounds and span its keys and more, is the link's child; else the rows read around the
//      link (such a leaf whose keys lie nearer them than the named leaf's, and not in a gap of its
//      keys, is the child). Then the link is broken and the page left to the free list, its rows
//      deleted rows; else the page is the b-tree's. Any other page the list names that a b-tree or
//      chain took is theirs.
//   S19 a lost place is bounded by every witness the damage left whole, the tightest: the rows
//      read before and after it in the walk; the key of the interior page that gives each end
//      of its link's range, where that page reads whole (every cell, its count within its room),
//      none of its links leads to a page a link reached already (a diamond's page), no row read
//      under it contradicts its keys (a misplaced cell, a leaf of the table's columns refused for
//      its keys that no other link of its tree whose range holds them reaches), and the cell of
//      the key links to a page of the file (a torn cell reads child 0 and key 0: its key bounds
//      nothing). Of the pages that may fill a place, the one whose keys lie nearest the rows read
//      around it is the likelier. A link from the level above the leaves names one leaf:
//      where the page it names reads as no page (zeroed, no b-tree page, a leaf of which nothing
//      reads), the leaf may have been lost in place or the link bent onto a page that is none, so
//      only a page no b-tree reaches that a witness ties to the link takes its place (one at the
//      most): the pointer map's entry giving it as the child of the link's page, or a free list read
//      whole; keys that fill the link's bounds (each end no farther from them than they span) on a
//      page one bit from the one the link names are a likelihood, and its rows come out as deleted
//      rows (after ordinary updates a freed older version of a leaf lies so); where a link whose key
//      cannot be read (the run of one cell whose key does not rise) names a lost leaf that reads
//      whole, of the table's columns, whose keys lie in the place's bounds, that leaf takes the place
//      (the link witnesses it); where it names a page that cannot be its child
//      (past the file, another b-tree's page or a chain's, a free page, a leaf of other keys or
//      columns), at most one page that no b-tree reaches does. Every other place (a link to an
//      interior page, cells that cannot be read, a lost root, a link of a page under which every
//      leaf was refused as another's, none read: no page of this b-tree) takes the lost leaves
//      its bounds hold (LostLeaves.cpp).
//   S20 a leaf that a link of a damaged rowid table reaches and no list names may be a freed page
//      that a bent link leads to, its own child lost: it is one where the table's whole indexes,
//      all of them, name none of the keys it spans and name rows of the link's bounds it does not
//      hold. Else a leaf that reads whole as a leaf of the table's columns and whose keys fit the
//      link's bounds is the link's child: no likelihood outweighs the link. Only of a leaf that does
//      not, the likelihoods: its keys lie in a gap between two keys of a lost leaf of the table's
//      columns that fits the link's bounds (its rows deleted from that one), or a lost leaf one bit
//      from it fills the bounds and spans its keys and more. Its link is then
//      broken (the page left free), and the place it took is filled as S19 says. Asked only where
//      a whole index's count of the table's rows disagrees with its walk's, or a lost leaf holds
//      the table's columns (BentLinks.cpp).
//   S21 a lost leaf whose keys lie in a gap between two keys of a table leaf that the free list
//      names (of the same columns) holds rows deleted from that page (rule S11's likelihood, which
//      the witness table ranks above the list: a table's keys only grow), so the list lacks a page
//      its table freed and is not whole (an entry bent from that page onto a live leaf whose link
//      was lost too leaves the file so). The named leaf is then a lost leaf, judged by the
//      witnesses (LostLeaves.cpp); the lost leaf in its gap is a page its table freed, whose rows
//      come out as deleted rows (a row inserted again under a key of the gap among them)
//      (FreeListDoubts.cpp).
//   S22 a lost leaf of a table whose keys lie outside every place the table lost (links the walk
//      followed cover them) is an older or freed page, whatever the list says: a list that reads
//      whole lacks it and is not whole. A listed table leaf one bit from it whose keys lie in a
//      place of that table is the page an entry bent from it names: a lost leaf, judged by the
//      witnesses (FreeListDoubts.cpp).
//   S23 in an auto-vacuum file, a list that reads whole is not whole where the pointer map gives
//      as free a lost page it does not name (the map's entry stands), or gives a page it names as
//      the child of a b-tree page: two intact witnesses that disagree on that page both say nothing
//      of it, and it is a lost leaf judged by what remains (FreeListDoubts.cpp).
//   S24 a table leaf the free list names that the link of a lost place names (a cell whose key does
//      not fit, its link read: rule S19) shows one of the two wrong: either the entry was bent onto it
//      from a lost leaf one bit from it, or the link. The list says nothing of the page nor of a page
//      one bit from it, whole or not; the named page is a lost leaf, and both are judged by the
//      other witnesses, the link first (FreeListDoubts.cpp, LostLeaves.cpp).
//   S25 no verdict costs a row an intact page holds: of a damaged rowid table, every cell of a page
//      that reads whole as a leaf of its columns and that no walk reads as live rows (a lost leaf a
//      witness or a likelihood set aside, a page the free list names, a version carved), and every
//      cell of its reached or adopted leaves that holds none of its live rows, is given to the
//      carver as a whole row, which it hands out as a deleted one whatever the parser's test of
//      carved bytes says (GivenCells.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "BtreeCell.h"
#include "GivenCells.h"
#include "OverflowChain.h"
#include "PageMarks.h"
#include "RawFile.h"
#include "SqliteRecordFormat.h"
#include "WitnessRanks.h"

// One b-tree of the schema.
struct SurveyTree {
    std::string name;
    uint32_t root = 0;
    bool indexShaped = false;  // an index, or a table WITHOUT ROWID (its rows in an index b-tree)
    uint32_t columns = 0;      // a rowid table's declared columns
    int32_t rowidAlias = -1;   // its INTEGER PRIMARY KEY column; -1: none
    int32_t entriesOf = -1;    // an index: the table it lists every row of (rule S13); -1: none
};

// The keys (after, upTo] that a table page's parent gives it; an end not given is open. Each end
// is the key of an interior page (`afterBy`, `upToBy`; 0: none), which witnesses it only where
// that page reads whole and no row read under it contradicts its keys (rule S19).
struct KeyRange {
    std::optional<int64_t> after;
    std::optional<int64_t> upTo;
    uint32_t afterBy = 0, upToBy = 0;
    bool Holds(int64_t key) const { return (!after || key > *after) && (!upTo || key <= *upTo); }
};

// What a b-tree's walk passed over.
struct SurveyDamage {
    uint32_t page = 0;  // the damaged page, or the parent whose link to it is broken
    std::string what;
    uint32_t cells = 0;  // cells passed over on a page read; 0: the page or subtree is lost
    KeyRange keys;       // a table's keys that the damage hides, as far as the parent tells
};

// The lowest and highest key of a table leaf's cells.
struct KeySpan {
    int64_t low = 0, high = 0;
};

// What the records of table leaves hold, as far as their cells read: of one leaf, or of every
// leaf under an interior page (rule S14); of a lost leaf (LostLeaves.cpp).
struct LeafShape {
    int64_t low = INT64_MAX, high = INT64_MIN;
    uint32_t minColumns = UINT32_MAX, maxColumns = 0;
    bool firstAlwaysNull = true;
    uint32_t cells = 0;
    void Add(int64_t key, const RecordShape& record);
    void Add(const LeafShape& other);
    // Whether records of the two may hold as many columns: rows of one table.
    bool ColumnsMeet(const LeafShape& other) const {
        return minColumns <= other.maxColumns && other.minColumns <= maxColumns;
    }
};

struct SurveyLeaf;

// The keys of the leaves a table's walk reached, to tell whether a lost leaf's keys overlap them
// (an older version of a page it still reaches: rule A5 of LostLeaves.cpp).
class ReachedKeys {
public:
    ReachedKeys() = default;
    explicit ReachedKeys(const std::vector<SurveyLeaf>& leaves);
    bool Overlap(int64_t low, int64_t high) const;
    // The reached leaves whose keys span `key` (one, but where the damage left spans overlapping).
    std::vector<uint32_t> PagesSpanning(int64_t key) const;

private:
    // How many spans start at or below `key`.
    size_t StartingUpTo(int64_t key) const;

    std::vector<std::pair<KeySpan, uint32_t>> m_spans;  // with their page, by their lowest key
    std::vector<int64_t> m_highest;                     // the highest key of the spans up to each
};

struct SurveyLeaf {
    uint32_t page = 0;
    KeyRange keys;                      // the range its parent gives it
    std::optional<KeySpan> held;        // the keys of the cells read from it; none: no cell reads
    std::vector<uint16_t> passedOver;   // the cells passed over (rules S2, S3), by pointer index, rising
    std::vector<uint16_t> misplaced;    // of them, those that read whole (rule S3), rising
    uint32_t parent = 0;                // the page that links to it; 0: it is the root
    LeafShape shape;                    // of every cell that reads, in its range or not
    uint32_t counted = 0;               // the cells it adds to its tree's count (rule S13)
};

// A place in a rowid table's walk where it lost pages (rule S6): a link it could not follow, or
// cells of an interior page that cannot be read (their links unknown).
struct LostPlace {
    size_t at = 0;        // the leaves its walk had read before it
    KeyRange keys;        // the keys the link (or the cells) gave
    uint32_t parent = 0;  // the page whose link or cells were lost; for a lost root, the root
    uint32_t page = 0;    // the page the link names; 0: unknown (cells that cannot be read)
    uint32_t depth = 0;   // the depth of the page it names (0: the root)
    // Cells that cannot be read: one cell whose key does not fit, its link to `page` read whole, a
    // witness of that page (rule S19).
    bool linkRead = false;
};

// Rule A9 of LostLeaves.cpp: the intact interior pages of a table that no b-tree reaches, each
// over lost leaves that read whole and fit its links (a subtree a torn or lost page above hid):
// a lost leaf whose keys lie within the keys such a page spans, and that it does not link to, is
// no page of that subtree. Two such pages whose keys overlap contradict each other: neither says.
class LostSubtrees {
public:
    struct Subtree {
        int64_t low = 0, high = 0;       // the lowest key of its first leaf, the highest of its last
        std::vector<uint32_t> children;  // sorted
        LeafShape rows;                  // what its leaves hold
    };
    LostSubtrees() = default;
    explicit LostSubtrees(std::vector<Subtree> subtrees);
    // Whether a subtree of the table's rows (records of as many columns as `rows`') spans the keys
    // of `rows` and does not link to the page.
    bool Deny(uint32_t page, const LeafShape& rows, const SurveyTree& table) const;

private:
    std::vector<Subtree> m_subtrees;  // by their lowest key, none overlapping another
};

// Rule S19: the closed bounds of the keys of a place a walk lost pages at: those every witness
// the damage left whole gives (the tightest), and those the rows read around it alone give (what
// the pages that may fill it are held nearest to).
struct PlaceBounds {
    int64_t low = 1, high = 0;  // low > high: none
    int64_t aroundLow = INT64_MIN, aroundHigh = INT64_MAX;
    bool Holds(int64_t from, int64_t to) const { return from >= low && to <= high; }
    // How near [from, to] lies to the rows read around (GapToBounds).
    uint64_t Nearness(int64_t from, int64_t to) const;
};

// Rule S19: how many lost leaves a place may take: none (the page its link names is lost in
// place), one (its link names a page that cannot be its child), or every one its bounds hold.
enum class PlaceTakes : uint8_t { kNone, kOne, kMany };

// What judged the rows of a table that its walk did not read as its own: those of the pages no
// b-tree reaches, and its misplaced cells (LostLeaves.cpp), as far as the file witnesses.
enum class RowWitness : uint8_t {
    kNone,      // nothing of it was judged
    kIndex,     // a whole index of it names its every live row
    kFreeList,  // the free list is whole: no page that no b-tree reaches is a page it freed
    kKeys,      // neither: the keys of the rows read around the places it lost pages
};

struct SurveyedTree {
    std::vector<SurveyLeaf> leaves;  // table leaves reached, in key order (rowid tables)
    // The keys of the rows read around a place in its walk: the last of the nearest leaf read
    // before leaf `from`, and the first of the nearest read from leaf `to` on (none: no row is
    // read there).
    std::pair<std::optional<int64_t>, std::optional<int64_t>> KeysAround(size_t from, size_t to) const;
    // Whether its walk passed over misplaced cells of a leaf it reached (rule S3).
    bool PassedOverMisplaced() const;
    std::vector<SurveyDamage> damage;
    bool lostPages = false;              // a page or subtree of it is not reached (rules S1, S3, S4)
    // A rowid table's places in its walk where it lost pages, in the order of the walk (rule S6).
    std::vector<LostPlace> lostPlaces;
    std::vector<uint32_t> adoptedLeaves;  // lost leaves that hold its rows (LostLeaves.cpp)
    // Lost leaves of its columns that no witness gives it: pages it freed (LostLeaves.cpp),
    // carved as deleted.
    std::vector<uint32_t> freedLeaves;
    // Cells of its reached or adopted leaves that read whole but hold none of its live rows, by
    // page, by pointer index rising: no copy reads them, the carver carves them (LostLeaves.cpp).
    std::map<uint32_t, std::vector<uint16_t>> carvedCells;
    // Pages the free list names that hold rows its whole indexes name, but an older version of a
    // row read live elsewhere too: older copies, whose rows are carved as deleted (rule A10).
    std::vector<uint32_t> olderCopies;
    // Pages that a verdict resting on no witness (a likelihood, a tie-break) set aside: their rows
    // come out as deleted rows, also those whose keys a row read live holds (WitnessRanks.h).
    std::set<uint32_t> setAside;
    // Misplaced cells of its reached leaves that a witness reads as its rows, by page, by
    // pointer index rising.
    std::map<uint32_t, std::vector<uint16_t>> misplacedRows;
    RowWitness witness = RowWitness::kNone;
    std::vector<std::string> wholeIndexes;  // RowWitness::kIndex: the indexes, every one whole
    uint32_t freedByPointerMap = 0;         // of freedLeaves, those its pointer map gives as free (rule A8)
    uint32_t freedInGap = 0;  // of freedLeaves, those in a gap of the keys of a page the free list names (rule S21)
    // Every b-tree page its walk took, no other b-tree's (rule S1): interior pages, and leaves
    // in key order.
    std::vector<uint32_t> interiorPages, leafPages;
    uint32_t widestRecord = 0;            // the most columns a record read on its leaves holds
    uint64_t leafCells = 0;               // the cells its leaves name (at most as many as a page holds)
    uint64_t interiorCells = 0;           // an index b-tree's cells on its interior pages (entries too)
    bool reachedTwice = false;            // a link of it led to a page taken already (rule S1)
    // Rule S13: an index whose entries are other than its table's rows (its one damage record, when
    // kept): one of the two is wrong, not which, so it stays a witness of the rows (rule A3a).
    bool entriesDisagree = false;
    uint32_t leafDepth = 0;               // rule S12: the depth of the first leaf its walk met
    uint32_t unreadLeaves = 0;            // rule S12: leaves taken by their links, not read
    std::map<uint32_t, uint32_t> leavesAtDepth;  // rule S16: the leaves its walk took, by depth
    std::vector<std::string> notes;       // what the log tells of it besides damage (rules S10, S11)
    int32_t sameAs = -1;                  // rule S10: its pages are those of this tree; -1: its own
};

// What a rowid table's walk read, read again (RowWitnesses.cpp): the keys of the rows of its
// reached leaves, sorted, and its misplaced cells (rule S3), each with the number of those
// keys read before it in the walk.
struct RowsRead {
    struct Misplaced {
        uint32_t page = 0;
        uint16_t cell = 0;  // by pointer index
        int64_t key = 0;
        size_t at = 0;
    };
    std::vector<int64_t> keys;
    std::vector<Misplaced> misplaced;
};

struct TableWitness;  // LostLeaves.cpp

// Rule S22: the table whose rows a lost leaf holds (none: no one table, or its whole indexes name
// them), and whether a place of that table holds its keys.
struct LeafPlace {
    std::optional<size_t> table;
    bool held = false;
};

// What the walk of the free list found (rule S17).
struct FreeListCount {
    uint32_t counted = 0;   // the free pages the header counts
    uint32_t named = 0;     // the trunks and leaves its walk read
    bool toTheEnd = false;  // the walk read every trunk, the last naming no next one
    uint32_t namedTwice = 0;  // a page it names twice (a trunk too); 0: none
    uint32_t treePage = 0;    // a page it names that is judged a b-tree's or a chain's (rule S18); 0: none
    // Rule S21: a page it names in a gap of whose keys lie the keys of a lost leaf it does not
    // name (`olderPage`); 0: none.
    uint32_t spansLost = 0, olderPage = 0;
    // Rule S22: a lost leaf of a table whose keys lie outside every place the table lost; 0: none.
    uint32_t outsidePlaces = 0;
    // Rule S23: a page it names that the pointer map gives as a b-tree page, and a lost page it does
    // not name that the map gives as free; 0: none.
    uint32_t mapTreePage = 0, mapFreePage = 0;
    bool Whole() const {
        return toTheEnd && named == counted && namedTwice == 0 && treePage == 0 && spansLost == 0 &&
               outsidePlaces == 0 && mapTreePage == 0 && mapFreePage == 0;
    }
};

// How near the keys [low, high] lie to the nearer end of the bounds [from, upTo] that holds them
// (an open end is near none): of pages that may fill a place, the likelier (rules S18, S19).
uint64_t GapToBounds(int64_t low, int64_t high, int64_t from, int64_t upTo);

// Rule S19: whether the keys of `rows` fill the closed bounds [low, high] of a link: each end of the
// bounds lies no farther from them than they span (an end at the table's first or last key is
// open), as the keys of the one page a link names do, and those of a page of another place do not.
bool FillsBounds(const LeafShape& rows, int64_t low, int64_t high);

// Rule A2 of LostLeaves.cpp: whether the records fit the rowid table's declared columns.
bool HoldsRowsOf(const SurveyTree& tree, const LeafShape& rows);

// Whether the keys of `inner` lie in one gap between two keys of `outer` (both rising): rows
// deleted from the page of `outer`'s keys (rules S18, S20, A4, S11).
bool KeysInGap(const std::vector<int64_t>& inner, const std::vector<int64_t>& outer);

// What the log says of an index that lists other than one entry per row of its table (rule S13).
std::string IndexEntriesNote(uint64_t entries, std::string_view table, uint64_t rows);

class PageSurvey {
public:
    static constexpr uint32_t kMaxDepth = 40;
    static constexpr size_t kMaxDamage = 1000;           // per b-tree
    static constexpr size_t kMaxDatabaseDamage = 10000;  // per database

    PageSurvey(const RawFile& file, const sqlitefmt::DatabaseHeader& header, const std::atomic<bool>* stop);

    enum class Reading { kWhole, kShapes };
    // Walks the b-trees (and the free list), then, when anything was damaged or lost, gives
    // the lost leaves to the tables whose rows they hold. kShapes: the b-trees' shapes alone
    // (rule S12); Damaged() then tells whether a page is reached twice or out of its place, or
    // an index lacks rows of its table.
    void Run(std::span<const SurveyTree> trees, Reading reading = Reading::kWhole);

    bool Damaged() const { return m_damaged; }
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    uint32_t Pages() const { return m_pages; }
    const std::vector<SurveyedTree>& Trees() const { return m_surveyed; }
    // The tree's pages as its rows are read: those of the tree it shares its root with (rule S10).
    const SurveyedTree& PagesOf(size_t tree) const {
        const SurveyedTree& t = m_surveyed[tree];
        return t.sameAs >= 0 ? m_surveyed[size_t(t.sameAs)] : t;
    }
    // Lost table leaves that no table was given, nor taken for a table's freed pages (rule S5
    // and LostLeaves.cpp).
    const std::vector<uint32_t>& UnclaimedLeaves() const { return m_unclaimed; }
    // What the log tells of the database besides its b-trees' damage (rule S9).
    const std::vector<std::string>& Notes() const { return m_notes; }
    const FreeListCount& FreeList() const { return m_freeList; }  // rule S17
    // Rule S25: by page, the cells of intact table leaves that no walk reads as live rows.
    const std::map<uint32_t, GivenCells>& CellsGiven() const { return m_given; }

private:
    // kRoot: the root of a b-tree of the schema, before its walk; kWalkedRoot: after it.
    // kChainRead: read for a cell's chain that broke, or for a spilled header: no other chain
    // or header read takes it (rule S2), a b-tree still may. kRefused: a table leaf a rowid
    // table's walk read and refused as another b-tree's (rule S14).
    enum class Use : uint8_t { kUnseen, kTree, kRoot, kWalkedRoot, kOverflow, kFree, kOther, kChainRead, kRefused };

    Use UseOf(uint32_t page) const { return m_use.Get(page); }
    // No b-tree, chain that is whole, or free list took the page.
    bool Untaken(uint32_t page) const {
        const Use use = UseOf(page);
        return use == Use::kUnseen || use == Use::kChainRead || use == Use::kRefused;
    }
    void SetUse(uint32_t page, Use use) { m_use.Set(page, use); }

    void ReadHeaderFields();
    void MarkSpecialPages();
    // Rule S8: whether the page reads as a pointer-map page.
    bool ReadsAsPointerMap(uint32_t page);
    // Rule S10 (SharedRoots.cpp): the trees as walked, one of each group of entries that name
    // one root; then each group's pages given to the entries that fit them.
    void GroupSharedRoots(std::span<const SurveyTree> trees);
    void SettleSharedRoots(std::span<const SurveyTree> trees);
    // Marks a b-tree page as the tree's (rules S1, S9).
    void Take(size_t tree, uint32_t page, bool leaf);
    void NotePastClaim(uint32_t page);  // rule S9
    void WalkFreeList();
    // Rules S18, S20 (BentLinks.cpp): each reached leaf of a rowid table judged a freed page that
    // a bent link leads to loses its link (the page left free); a free list that names a page a
    // b-tree or chain keeps is not whole.
    void SettleBentLinks();
    // FreeListDoubts.cpp: the listed pages made lost leaves, judged by the witnesses.
    void TakeFromFreeList(std::vector<uint32_t> pages);
    // Rule S21: the table leaves the free list names in a gap of whose keys a lost leaf's keys lie
    // are lost leaves judged by the witnesses, the list no longer whole; those lost leaves are
    // pages their table freed (m_inGapOfListed).
    void DoubtListedLeavesOverLost();
    // Rule S23: where the pointer map contradicts the list on a page (names a page it gives as a
    // b-tree page, or lacks a lost page it gives as free), the list is not whole; a page it names
    // that the map gives as a b-tree page is a lost leaf, of which neither says anything.
    void DoubtListOnPointerMap();
    // Rule S20: whether a leaf of the table may be a freed page a bent link leads to: a whole
    // index's count of its rows disagrees with its walk's, or a lost leaf holds its columns.
    bool MayHoldBentLinks(size_t tree, const std::vector<size_t>& wholeIndexes);
    // Rules S18, S20: what the witnesses say of whether the reached leaf `leaf` of the table is its
    // link's child; `freeListNames`: the free list names it too.
    Verdict LinkChildVerdict(size_t tree, size_t leaf, bool freeListNames, const std::vector<size_t>& wholeIndexes);
    // A table leaf as read whole: its keys, rising, and what its records hold.
    struct LeafKeys {
        uint32_t page = 0;
        std::vector<int64_t> keys;
        LeafShape rows;
    };
    // The keys of the cells of a table leaf; none: the page does not read whole (rule A1 of
    // LostLeaves.cpp).
    std::optional<LeafKeys> KeysOfLeaf(uint32_t page);
    // Sorts leaves by their lowest key; `highest`: the highest key of those up to each.
    static void SortByLowest(std::vector<LeafKeys>& leaves, std::vector<int64_t>& highest);
    // Of leaves sorted by their lowest key, the first whose lowest key is `low` or above.
    static std::vector<LeafKeys>::const_iterator FirstFrom(const std::vector<LeafKeys>& leaves, int64_t low);
    // Rule S22: a lost leaf of a table (found by `placeOf`) whose keys lie outside every place the
    // table lost contradicts the list; a listed leaf one bit from it, whose keys lie in a place of
    // that table, is a lost leaf judged by the witnesses.
    void DoubtListOverOutsiders(const std::function<LeafPlace(const LeafKeys&)>& placeOf);
    // Rule S24: a listed table leaf that the link of a lost place names (its key unsure, the link
    // read) is a lost leaf; the list says nothing of it nor of a page one bit from it (m_listSilent).
    void DoubtListedLeavesLinked();
    // The lost table leaves that read whole, by their lowest key; read once.
    const std::vector<LeafKeys>& LostLeafKeys();
    // Whether a lost leaf's keys lie below `low` and above `high`.
    bool LostLeafSpans(int64_t low, int64_t high);
    // Rule S19: whether the key an interior page gives a range witnesses it.
    bool KeyWitnessed(uint32_t by) const { return by != 0 && !m_keysUnsure.count(by); }
    // Rule S19: the closed bounds of the keys a place of the table lost, or that a link between
    // the leaves `from` and `to` of its walk gives.
    PlaceBounds Bounds(size_t table, const KeyRange& keys, size_t from, size_t to);
    // Rule S19: whether a lost leaf of the table's rows that the rows read around the place hold
    // has keys on both sides of `key` (which the key then does not bound).
    static constexpr size_t kMaxStraddlers = 64;
    bool LostLeafStraddles(size_t table, int64_t key, const PlaceBounds& around);
    PlaceTakes TakesOf(size_t tree, const LostPlace& place);
    uint32_t LeafDepthOf(size_t tree) const;
    // Rule S19: no key of the pages on the walk's path down to here witnesses a range.
    void KeysUnsureOnPath() { m_keysUnsure.insert(m_path.begin(), m_path.end()); }
    // Rule A8 of LostLeaves.cpp: the pointer-map entry of a page (its type, its parent), where a
    // page that reads as a pointer map (rule S8) holds it.
    std::optional<std::pair<uint8_t, uint32_t>> PointerMapEntry(uint32_t page);
    // Rule A8: what the pointer map says of whether a lost table leaf is live: a free page is not;
    // a child of a parent that links to it is; an entry the page or the tree contradicts, nothing.
    Says PointerMapSays(uint32_t page);
    // Whether the page `parent` is a table interior page with a link to `page`.
    bool LinksTo(uint32_t parent, uint32_t page);
    // Rule A9: the lost interior pages of tables that witness their leaves.
    LostSubtrees LostSubtreesOf();
    // Rule A10: the pages marked free (the free list's, or a lost trunk's) that read as table leaves.
    std::vector<uint32_t> FreeTableLeaves();
    // Rule S25 (GivenCells.cpp): the cells the carver gives whole, of the damaged rowid tables.
    void GiveIntactCells();
    uint32_t MaxTrunkLeaves() const;  // the most leaves a trunk page names, as SQLite reads it
    // Walks every b-tree of the schema (each group of rule S10 once).
    void WalkTrees();
    // Rule S16: holds the leaves of each b-tree whose walk met them at more than one depth to
    // the depth most of them lie at, for the walk again; true when one was.
    bool HoldLeavesToOneDepth();
    void Visit(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range);
    // Rule S14 (ContestedPages.cpp): whether another rowid table's walk took the page, or
    // refused it, before this rowid table's link reached it; the link is then kept to be settled.
    bool Contest(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range);
    // Settles every contested page; true when one goes to another tree than its first walker
    // (the pages each winner takes are then in m_decided, for the walk again).
    bool SettleContests();
    // The walk again after SettleContests: the marks of the pages as before the first walk.
    void ForgetWalk(const PageMarks<Use>& marked);
    // The broken link's damage (rule S1); `depth`: that of the page it names; `place`: the leaves
    // the tree's walk had read when it met the link (rule S6), when not now.
    void LoseLink(size_t tree, uint32_t page, uint32_t parent, uint32_t depth, const KeyRange& range,
                  std::string_view why, std::optional<size_t> place = std::nullopt);
    // Adds a leaf's cells to its tree's count; how many.
    uint32_t CountLeafCells(size_t tree, uint32_t page, uint32_t count);
    // The page's cell count, capped by the room after its header (rule S2). `cut`, when given,
    // receives the damage of a count past the room instead of its being recorded (an interior
    // page's lost children lie after those it names).
    uint32_t CellCount(size_t tree, uint32_t page, uint8_t type, const KeyRange& range,
                       std::span<const uint8_t> buffer, std::optional<SurveyDamage>* cut = nullptr);
    // The cells of the leaf in `buffer`, read by S2 and S3; false: the page is another b-tree's.
    // `shape`: what its cells that read hold (rule S14).
    bool CheckLeaf(size_t tree, uint32_t page, uint32_t parent, uint8_t type, const KeyRange& range,
                   std::span<const uint8_t> buffer, LeafShape& shape);
    void CheckInterior(size_t tree, uint32_t page, uint32_t parent, uint8_t type, uint32_t depth, const KeyRange& range,
                       std::span<const uint8_t> buffer);
    OverflowChain Chain() const;
    // The pages of a cell's chain that its spilled header was read from, and where they end.
    struct HeaderPages {
        std::vector<uint32_t> pages;
        std::optional<OverflowChain::Point> end;
    };
    // Rules K3, K4 on the cell's record, a header that spills read from its chain as far as the
    // pages no chain or header read took (marked so, and kept in `read`: rule S2).
    std::optional<RecordShape> RecordShapeOf(const BtreeCell& cell, HeaderPages* read);
    // Marks the cell's overflow pages as used, from where its header's read ended (rule S2);
    // false when its chain is broken: the pages it read are then no other chain's either.
    bool TakeOverflow(const BtreeCell& cell, const HeaderPages& read);
    void FindLostPages();
    void CompareIndexEntries();  // rule S13
    // Rule S12: the entries of one index of each table that lists its every row, counted on its
    // leaves (read for their counts alone).
    void CountIndexEntries();
    // Rule S7: marks the leaves that the lost trunk pages name as free.
    void MarkLeavesOfLostTrunks();
    // LostLeaves.cpp: the rows of the pages no b-tree reaches, and the misplaced cells of the
    // reached leaves, judged by what the file witnesses, each table's at once.
    void JudgeUnreadRows(std::span<const SurveyTree> trees);
    // Of the lost leaves no table was given, those whose keys overlap a leaf a table (of whose rows
    // their records may be) reached: older versions set aside by the link that reached the other,
    // which one fault can bend; their rows come out as deleted rows (SurveyedTree::setAside).
    void SetAsideVersionsOfReached();
    // Whether the lost leaves are judged against tree `t`: a rowid table of its own b-tree, of
    // declared columns, not one of SQLite's own.
    bool JudgedRowidTable(size_t t) const;
    // Rule S13: whether a whole index of the table whose entries disagree with its rows names more.
    bool IndexNamesMoreRows(size_t table);
    // What witnesses the table's live rows (`misplaced`: it passed over misplaced cells).
    TableWitness WitnessOf(std::span<const SurveyTree> trees, size_t table, bool misplaced);
    void JudgeMisplaced(std::span<const SurveyTree> trees, TableWitness& witness);
    // RowWitnesses.cpp: what a rowid table's walk read (none: a leaf cannot be read again), and
    // the rowids an index names, sorted (none: an entry cannot be read).
    std::optional<RowsRead> KeysRead(size_t table);
    // Read once per survey: kept for every later question.
    const std::optional<std::vector<int64_t>>& RowidsNamedBy(size_t index);
    // Rule A5: the keys of the leaves the table's walk reached, made once it is asked (and again
    // once rule S20 took a leaf from it).
    const ReachedKeys& ReachedKeysOf(size_t table);
    // Rule A3a: the indexes of the table that list its every row and whose walk met no damage,
    // the cheapest first.
    std::vector<size_t> IndexesListingEveryRow(size_t table);
    // A lost leaf given to a table, with the keys of its cells.
    struct AdoptedLeaf {
        size_t tree;
        uint32_t page;
        int64_t low, high;
    };
    // Rule S11 (TwinLeaves.cpp): of adopted leaves whose keys overlap, one stays the table's.
    void SettleTwinLeaves(std::vector<AdoptedLeaf> adopted);
    // Of adopted leaves of one table whose keys overlap (by their lowest key), those that hold rows
    // deleted from another are carved, and of each set of versions one stays; `carved`: the pages
    // that no longer do.
    void SettleOverlapping(std::span<const AdoptedLeaf> leaves, std::set<uint32_t>& carved);
    // Of the versions `set` (indexes into `leaves`), one stays; `rows`, `keys`: what each holds.
    void SettleVersions(std::span<const AdoptedLeaf> leaves, const std::vector<size_t>& set,
                        const std::vector<std::vector<std::pair<int64_t, uint16_t>>>& rows,
                        const std::vector<std::vector<int64_t>>& keys, std::set<uint32_t>& carved);
    // The keys and pointer indexes of the cells of an adopted leaf that are read as the tree's rows.
    std::vector<std::pair<int64_t, uint16_t>> LiveRowsOf(size_t tree, uint32_t page);
    // The cells of the table leaf in `page` (page number `number`), by key; of a key met twice, the first.
    std::map<int64_t, BtreeCell> CellsByKey(std::span<const uint8_t> page, uint32_t number) const;
    // Rule S11: whether page `a` holds in its free space the older bytes of a row of page `b`.
    bool HoldsOlderRowsOf(uint32_t a, uint32_t b);
    // Rule A10: whether a page, its cells `cells`, holds an older version of a row that a leaf the
    // table's walk reached holds (a row of the same key whose bytes differ): an older copy.
    bool HoldsOlderVersionOfRowRead(size_t table, const std::vector<BtreeCell>& cells);
    // `place`: where a lost page lies in the tree's walk, when not now (rule S6); `named`, `depth`:
    // the page a lost link names, and its depth; `linkRead`: LostPlace::linkRead.
    void Damage(size_t tree, SurveyDamage damage, bool lost, std::optional<size_t> place = std::nullopt,
                uint32_t named = 0, uint32_t depth = 0, bool linkRead = false);
    bool KeepsDamage(size_t tree) const;  // rule S6: another record of the b-tree is kept
    bool ReadPage(uint32_t page, std::vector<uint8_t>& buffer) const;

    const RawFile& m_file;
    const std::atomic<bool>* m_stop;
    uint32_t m_pageSize;
    uint32_t m_usableSize;
    uint32_t m_pages = 0;    // the pages the file holds (rule S9)
    uint32_t m_claimed = 0;  // the pages its header counts, at most m_pages (rule S9)
    uint32_t m_pastClaim = 0;  // the first page past m_claimed that a b-tree or chain reached
    uint32_t m_freeListTrunk = 0;
    bool m_autoVacuum = false;
    bool m_shapesOnly = false;  // rule S12
    PageMarks<Use> m_use;
    size_t m_damageRecords = 0;
    size_t m_placeRecords = 0;  // rule S6: the places kept apart
    std::span<const SurveyTree> m_trees;  // as walked: m_walked
    std::vector<SurveyTree> m_walked;     // the trees, each group's first with the columns of its widest (rule S10)
    std::vector<size_t> m_groupOf;        // each tree's group: the first tree of its root and layout
    std::vector<SurveyedTree> m_surveyed;
    std::vector<std::string> m_notes;
    std::vector<uint32_t> m_lostLeaves;
    std::vector<uint32_t> m_lostTrunks;  // lost pages whose first bytes read as a trunk page's (rule S7)
    std::vector<uint32_t> m_lostInteriors;  // lost pages that read as table interior pages (rule A9)
    std::vector<uint32_t> m_unclaimed;
    std::map<uint32_t, GivenCells> m_given;  // rule S25, by page
    FreeListCount m_freeList;
    std::vector<uint32_t> m_freeNamed;  // rule S18: the pages the free list names, sorted, when it is whole by its count
    std::vector<uint32_t> m_freeNamedTaken;  // rule S18: those of them a b-tree or chain took
    std::vector<uint32_t> m_listLeaves;      // rule S21: the pages its walk named and marked free
    std::unordered_set<uint32_t> m_inGapOfListed;  // rule S21: lost leaves in a gap of a listed leaf's keys
    std::unordered_set<uint32_t> m_mapContradicted;  // rule S23: listed pages the pointer map gives as b-tree pages
    std::unordered_set<uint32_t> m_listSilent;  // rule S24: pages of which the free list says nothing
    std::optional<std::vector<LeafKeys>> m_lostKeys;  // LostLeafKeys()
    std::vector<int64_t> m_lostKeysHighest;           // the highest key of the lost leaves up to each
    // Of the lost leaves, the fewest columns of the widest record of one; of those storing NULL first.
    std::pair<uint32_t, uint32_t> m_lostFewestColumns{UINT32_MAX, UINT32_MAX};
    std::unordered_set<uint32_t> m_keysUnsure;  // rule S19: interior pages whose keys witness no range
    std::unordered_set<uint32_t> m_foreignInterior;  // rule S19: interior pages under which every leaf was refused
    std::vector<uint32_t> m_path;               // rule S19: the interior pages over the page being walked
    // Rule S19: the table leaves refused for their keys, with the interior pages over them, and
    // those of them that another link of their tree whose range holds their keys reached.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> m_refusedAbove;
    std::unordered_set<uint32_t> m_refusedFits;
    std::unordered_map<size_t, std::optional<std::vector<int64_t>>> m_namedBy;  // by index: the rowids it names
    std::vector<std::vector<size_t>> m_indexesOf;  // by table: its indexes that list every row (rule A3a)
    std::unordered_map<size_t, ReachedKeys> m_reachedKeys;  // by table (rule A5)
    std::vector<uint32_t> m_leafDepthOf;  // rule S16: per tree, the depth its leaves are held to; 0: none
    bool m_damaged = false;
    // Rule S14: a rowid table's link to a table page, and what the page's records hold.
    struct PageClaim {
        uint32_t page = 0;
        size_t tree = 0;
        uint32_t parent = 0;
        KeyRange range;
        LeafShape shape;
        size_t place = 0;  // the leaves the tree's walk had read when its link reached the page
        uint32_t depth = 0;  // the page's depth in the tree's walk
    };
    // An interior page a rowid table took, what the leaves it accepted under it hold, and the
    // leaves it refused under it (m_refusedOrder[refusedFrom, refusedTo)).
    struct InteriorClaim {
        PageClaim claim;
        size_t refusedFrom = 0, refusedTo = 0;
    };
    std::vector<InteriorClaim> m_interiorClaims;  // the interior pages the rowid tables took
    // The table leaves the rowid tables refused, and the pages their spilled headers were read from.
    struct RefusedLeaf {
        PageClaim claim;
        std::vector<uint32_t> headerPages;
    };
    std::unordered_map<uint32_t, RefusedLeaf> m_refused;
    std::vector<uint32_t> m_refusedOrder;  // the refused leaves in the order of the walk
    std::vector<PageClaim> m_contested;  // links that reached a page another rowid table took or refused
    std::unordered_map<uint32_t, uint32_t> m_pageOwner;  // made at the first contest: each b-tree page's tree
    bool m_pageOwnersKept = false;
    struct Winner {
        size_t tree = SIZE_MAX;  // SIZE_MAX: no tree (a leaf refused, lost)
        uint32_t parent = 0;
    };
    std::unordered_map<uint32_t, Winner> m_decided;  // the settled pages, in the walk again
    std::vector<LeafShape> m_depthShapes;             // per depth: what the leaves under the page there hold
    std::vector<uint32_t> m_leafHeaderPages;          // the pages the spilled headers of the leaf being checked came from
    std::vector<std::vector<uint8_t>> m_buffers;  // one page buffer per depth
    std::vector<BtreeCell> m_cells;               // the cells of the leaf being checked
    std::vector<HeaderPages> m_headerPages;       // and where their headers were read
};
