// CCommonInterFace: base of every database parser. One object holds one SQLite database in two
// ways at once: a read-only SQLite connection for the live rows, and a raw read-only file from
// which the carver reads pages to recover deleted rows of a chosen table. A subclass implements
// BindColumns, AcceptColumn and OnRecordRecovered. The object owns its connection, file, buffers
// and page maps; the owner (the scan engine) is borrowed and may be null. Scan worker thread
// only; only the owner's stop flag is written from elsewhere.
#pragma once

#include "CHandles.h"
#include "CarveProblem.h"
#include "CarvedRecord.h"
#include "ColumnAffinity.h"
#include "DatabasePage.h"
#include "FreeBlocks.h"
#include "IParserOwner.h"
#include "LiveReadTally.h"
#include "LiveCellMap.h"
#include "OlderPageVersions.h"
#include "RawFile.h"
#include "SchemaInfo.h"
#include "SerialTypeWindow.h"
#include "SqliteRecordFormat.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ByteReader;
class LiveReadRoute;
struct BtreeCell;
struct GivenCells;
struct CheckedTreePages;
struct DatabaseCheckResult;

class CCommonInterFace {
public:
    CCommonInterFace(IParserOwner* owner, uint32_t category);
    virtual ~CCommonInterFace();
    CCommonInterFace(const CCommonInterFace&) = delete;
    CCommonInterFace& operator=(const CCommonInterFace&) = delete;

    // --- the database -------------------------------------------------------------------
    // Opens the path read-only through SQLite (immutable unless a "-wal" file lies beside it,
    // so that SQLite applies the log) and as a raw file, and reads the header; the older page
    // versions kept beside a private copy (OlderPageVersions) are carved with its pages. Its
    // pages are checked first (DatabaseCheck, once per scan through the owner): SQL reads a
    // damaged database's rows from a copy rebuilt from every row that reads. A path
    // written inside the owner's backup folder is a file of the backup: SQLite and the raw
    // reader check the file they opened (BackupFileAccess). Releases a database opened before.
    // False leaves nothing open.
    bool OpenDatabase(const std::string& path, bool readOverflow);
    // Returns the object to the empty state.
    void Close();

    // --- schema and rows (table names are quoted as identifiers or bound) ----------------
    // The root pages are those of the file the carver reads, as its schema gave them when it was
    // opened (a damaged database's rebuilt copy, which SQL reads, has others).
    int32_t ReadColumns(const std::string& table);           // -1: no connection / no statement
    int32_t ColumnIndex(std::string_view name) const;         // -1: none
    int32_t ListTables(std::vector<TableInfo>& list);         // -1: no database open
    bool ListRootpages(std::vector<int32_t>& rootpages);      // appends; tables and indexes
    int32_t TableRootpage(const std::string& table);          // 0: none; -1: no database open
    int32_t CountRows(const std::string& table, const std::string& condition);

    // --- progress (through the owner; nothing without one) -------------------------------
    void SetStepCount(int32_t count);
    void AddFinishedSteps(int32_t count);
    void StepProgress(int32_t phase);  // reports nProgressPos, then advances it
    void SetProgress(int32_t phase, int32_t position);

    // --- length-prefixed binary fields ----------------------------------------------------
    static bool ReadTagLenText(ByteReader& cursor, std::string* out, bool copy);
    static bool ReadTagLenBytes(ByteReader& cursor, std::string* out, bool copy);

    // --- the carver -------------------------------------------------------------------------
    bool BuildLiveCellMap();
    void BuildCellStartMap();
    bool ScanTable(const std::string& table);
    bool CollectLeafPages(uint32_t page, std::vector<uint64_t>& leaves);
    bool ReadPage(uint32_t page);
    uint8_t ReadPageType(uint32_t page);
    void ScanPage(uint32_t page, bool skipLive);
    // The older page versions kept beside the open database (empty for most files).
    const std::vector<OlderPageVersion>& OlderVersions() const { return m_olderPages.Versions(); }
    uint32_t SkipLiveCells(uint32_t page, uint32_t offset) const;
    // 1: the offset was tried (found or not); 0: the offset no longer fits the page; -1: no
    // owner or no buffers.
    int TryRecordAt(uint32_t page, uint32_t offset);

    bool IsStopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // Damage met by the page walks since the database was opened (bounded list).
    const std::vector<CarveProblem>& Problems() const { return m_problems; }

protected:
    // The runs of pages 1..nPageCount that hold data (DatabaseDataRuns): a walk of the file's
    // pages goes over these, so that a sparse file's holes (zeros, no row) cost nothing.
    const std::vector<PageRun>& DataRuns() const { return m_dataRuns; }
    // Called by ScanTable once szTableName and lstColumns hold the table; false: skip the table.
    virtual bool BindColumns() = 0;
    // Called for every carved record whose every column was accepted; rowid 0 when unknown.
    virtual bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) = 0;
    // Called per column of a structurally sound candidate, in column order; false rejects it.
    // The parser may rewrite the value; OnRecordRecovered sees the rewritten one.
    virtual bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) = 0;
    // While OnRecordRecovered handles a row of an older page version (CCommonInterFaceOlder.cpp):
    // the root page of the table that held that page; 0 otherwise or when none is known.
    uint32_t OlderVersionOwner() const { return m_readingOlder ? m_olderOwner : 0; }
    // The older page versions that ScanTable carves for the table bound now (rule P5 of
    // CCommonInterFaceOlder.cpp), and their carving as ScanTable does it (rules P1 to P4), for
    // parsers with page loops of their own: after BindColumns, before their own pages.
    std::vector<const OlderPageVersion*> OlderVersionsOfBoundTable();
    void ScanOlderVersions(std::span<const OlderPageVersion* const> versions);
    // Optional: false when AcceptColumn refuses every value of this kind in this column. Asked
    // once per column and kind after BindColumns; the carver then passes over candidates with
    // such a column without decoding them, which gives the same records sooner.
    virtual bool AcceptsKind(int32_t index, uint32_t kind) const { return true; }
    // The owner's backup folder when the path is written inside it, to open the file by the
    // rules of BackupFileAccess; empty for a private file (a copy in the work folder).
    std::filesystem::path BackupFolderOf(const std::string& path) const;
    // Another database that the parser reads beside its own, opened and checked as OpenDatabase
    // opens its own: SQL on the connection reads a damaged database's rebuilt copy, which the
    // object keeps for as long as it lives. Empty when the database does not open (the log says why).
    struct CheckedDatabase {
        SqliteDb db;
        std::shared_ptr<const DatabaseCheckResult> check;
        std::shared_ptr<LiveReadRoute> route;  // of the live reads on db (ReadingConnection)
        sqlite3* get() const { return db.get(); }
        explicit operator bool() const { return db != nullptr; }
    };
    CheckedDatabase OpenCheckedDatabase(const std::string& path);
    // The connection a live read of this text on `db` (the parser's own connection, or one that
    // OpenCheckedDatabase opened) runs on: `db`, or a copy of the rows its tables store when the
    // text names an object whose rows SQLite would compute (LiveReadRoute); null: the read is to
    // read nothing (told).
    sqlite3* ReadingConnection(sqlite3* db, std::string_view sql);
    // The route of such a connection; null for any other.
    LiveReadRoute* RouteOf(sqlite3* db) const;
    // A live read of `table` on `db` failed with SQLite's reason: told in the log, whatever the
    // carver finds, unless the database lists no such table (a layout without it); `again`: it
    // is read again from a copy.
    void TellReadFailed(sqlite3* db, const std::string& table, const std::string& reason, bool again);
    // Whether the page check gave the carver cells of the open database as whole rows (an
    // undamaged one: never): a parser whose duplicate test is a row's identity keeps the content
    // of its listed rows then, so that a whole cell (CarvedRecord::bWhole) is dropped only where a
    // listed row holds the very same content.
    bool AnyCellsGivenWhole() const;
    // The root page of the table whose rows the page check judged a given page's cells (0: none
    // judged), so that a parser files a whole row under its table though no walk reached its page.
    uint32_t GivenCellsRoot(uint32_t page) const;
    // What the open database gave, for the line Close writes to the log when it gave nothing
    // while a read of it failed: the live rows a parser reads are counted here (each read that
    // stops before its end is logged with SQLite's reason and the rows it kept), carved records
    // are counted by the carver, and NoteReadFailure keeps SQLite's reason for the first read
    // of pDb that could not run.
    LiveReadTally* LiveReads() { return &m_liveReads; }
    void NoteReadFailure();
    void NoteReadFailure(const std::string& reason);

    IParserOwner* pOwner = nullptr;
    SqliteDb pDb;
    std::string szFilePath;
    std::string szDbPath;
    std::string szTableName;
    RawFile pFile;
    std::vector<uint8_t> pPageBuf;
    std::vector<uint32_t> pColumnKinds;
    std::vector<uint64_t> pColumnSizes;
    bool bReadOverflow = false;
    uint32_t nCategory = 0;
    std::vector<ColumnInfo> lstColumns;
    int32_t nColumnCount = 0;
    uint32_t nPageSize = 0;
    uint32_t nPageCount = 0;
    std::map<uint32_t, CellRanges> mapLiveCells;  // per interior and leaf page of the schema's b-trees
    std::vector<TableInfo> lstTables;
    int32_t nProgressPos = 0;
    int32_t nProgressTotal = 1000;
    std::map<uint32_t, std::vector<uint32_t>> mapCellStarts;  // the same pages' cell offsets
    std::vector<uint8_t> pOverflowBuf;
    // Rebuild short freed rows at free-block starts (tables whose first column is not the key).
    bool bCarveFreeBlockStarts = true;

private:
    // The log line of a database that gave no row while a read of it failed; once per database.
    void TellWhenNothingWasRead();
    // The log line of a live read that stopped after `rows` rows, for the reason given.
    void TellReadStopped(sqlite3_stmt* statement, uint64_t rows, const std::string& reason);
    void ScanPages(const std::unordered_set<uint64_t>& keptOut);
    // The pages the parser keeps the carver out of (lstTables).
    std::unordered_set<uint64_t> KeptOutPages() const;
    // ScanPage with the live ranges given (null: none).
    void ScanPageWithin(uint32_t page, const CellRanges* ranges);
    // The cells of the page in pPageBuf that the page check gave (DatabaseCheckResult::givenCells)
    // handed out as whole rows of the bound table, whose root page is `root`; then the page carved
    // as ScanPage carves it, but for the records of those cells. pPageBuf holds the page again
    // afterwards.
    void ScanGivenPage(uint32_t page, const GivenCells& given, uint32_t root);
    // One given cell as a whole row of the bound table: its record's columns (as many as the
    // table declares, or fewer where `judged` its rows) decoded, then delivered.
    void GiveWholeCell(uint32_t page, const BtreeCell& cell, uint32_t keyColumns, bool judged);
    // Hands the record in m_record to the parser, unless an older version's row is live, or
    // an older version gave the row already (CCommonInterFaceOlder.cpp).
    void Deliver(int64_t rowid);
    // --- older page versions (CCommonInterFaceOlder.cpp) -----------------------------------
    void ScanOlderVersions(std::span<const OlderPageVersion* const> versions, const std::unordered_set<uint64_t>& keptOut);
    // The columns of a table of the schema, read as ReadColumns reads them; lstColumns stays.
    std::vector<ColumnInfo> ColumnsOf(const std::string& table);
    // Tries the live cells of the version in pPageBuf, each from its first stored serial type.
    void TryOlderLiveCells(uint32_t page);
    bool IsLiveRowid(uint32_t root, int64_t rowid);
    uint64_t RecordFingerprint() const;
    // The page and candidate buffers hold what a candidate needs.
    bool CandidateBuffersReady() const;
    // 1 when the first column is the INTEGER PRIMARY KEY, stored as NULL before the serial types.
    uint32_t KeyColumns() const;
    // The key column's kind and size (stored as NULL before the serial types, so not read).
    void MarkKeyColumn(uint32_t keyColumns);
    // How far a candidate's header and body may reach when the next live range starts at `end`.
    uint64_t CandidateLimit(uint32_t end) const;
    // The candidate's serial types into pColumnKinds and pColumnSizes (rules C1, C2); nullopt
    // rejects it.
    std::optional<SerialTypeWindow::Sizes> ReadSerialTypes(uint32_t offset, uint64_t limit, uint32_t keyColumns);
    // Asks AcceptsKind for every column and kind of the bound table.
    void BuildKindMasks();
    // --- short freed rows whose first serial type was overwritten (CCommonInterFaceFreeBlocks.cpp)
    // The one-byte serial types the first column may have had, in the order they are tried.
    void BuildLostTypeOrder();
    bool FirstColumnTakes(uint32_t kind, ColumnAffinity affinity) const;
    // Tries the reconstruction at every free-block start of the page in pPageBuf; returns the
    // ranges a scan of the page passes over: `live` with the free-block headers it met added.
    const CellRanges* CarveFreeBlockStarts(uint32_t page, const CellRanges* live);
    void CarveFreeBlocks(uint32_t page);
    // The same at the headers of cells freed outside the chain, in the page's unallocated gap.
    void CarveUnallocatedGap(uint32_t page);
    // The end of the cell reported from the free-block start `start`, or 0 when none was.
    uint32_t ReconstructAt(uint32_t page, uint32_t start, uint32_t limit);
    bool FreedCellEndsAt(uint32_t end, uint32_t limit) const;
    // The end of a freed cell at `at` that kept its whole prefix (rule S7); 0 when none is there.
    uint32_t WholeCellEnd(uint32_t at, uint32_t limit) const;
    // The end of a freed cell at `start` whose serial types survived; 0 when none fits.
    uint32_t IntactCellEnd(uint32_t start, uint32_t limit) const;
    // Rules C2 to C5 on a candidate whose serial types are read, then OnRecordRecovered.
    void DecodeCandidate(uint32_t page, uint32_t offset, uint32_t end, uint64_t headerBytes, uint64_t bodyBytes,
                         uint32_t keyColumns);
    // `whole`: a given cell's record, whose values the parser's AcceptColumn may convert but not refuse.
    bool DecodeRecord(uint32_t page, std::span<const uint8_t> body, bool truncated, bool whole = false);
    bool ReadOverflow(uint32_t first, uint32_t pages, std::span<const uint8_t> local);
    // TryRecordAt with the candidate bounded by `end`, the start of the next live range.
    int TryRecordWithin(uint32_t page, uint32_t offset, uint32_t end);
    bool DecodeSpilled(uint32_t page, uint32_t offset, uint32_t end, uint64_t serialTypeBytes,
                       uint64_t bodyBytes, uint32_t keyColumns);
    // The walk below CollectLeafPages, of a page that is no root of the schema.
    bool CollectLeafPagesFrom(uint32_t page, uint32_t depth, std::vector<uint64_t>& leaves,
                              std::unordered_set<uint32_t>& visited);
    bool ReadPageInto(uint32_t page, std::vector<uint8_t>& buffer);
    std::vector<uint32_t> SortedRootpages();
    // The pages the page check gave the b-tree of the schema rooted at `root` (each page of the
    // file to one b-tree at the most); null for a page that is no root of the schema.
    const CheckedTreePages* CheckedPagesOf(uint32_t root) const;
    // Those pages that hold its live cells: its interior pages, then its leaves in key order and
    // the lost leaves that hold its rows.
    std::vector<uint32_t> BtreePagesOf(uint32_t root) const;
    // The check of the database at the path (opened as `file` and `db`), kept by the owner for
    // the scan, made when none is.
    std::shared_ptr<const DatabaseCheckResult> CheckDatabaseOnce(const std::string& path, const RawFile& file, sqlite3* db,
                                                                 const sqlitefmt::DatabaseHeader& header);
    // The one checked open of a database for SQL (OpenDatabase, OpenCheckedDatabase): SQLite and
    // the raw reader (`file`) open it, its header is read and its pages are checked; a damaged
    // database's rebuilt copy is opened for SQL in its place. nullopt, told in the log, when it
    // does not open.
    struct CheckedOpen {
        CheckedDatabase database;
        sqlitefmt::DatabaseHeader header;
        bool tablesReadable = false;
    };
    std::optional<CheckedOpen> OpenChecked(const std::string& path, RawFile& file);
    void Report(CarveProblemCode code, uint32_t page, uint32_t offset);

    const std::atomic<bool>* m_stop = nullptr;
    uint32_t m_usableSize = 0;
    sqlitefmt::TextEncoding m_encoding = sqlitefmt::TextEncoding::Utf8;
    CarvedRecord m_record;
    SerialTypeWindow m_window;  // of the page being scanned
    std::vector<uint16_t> m_kindMasks;  // per column, bit k set: AcceptsKind(column, k)
    std::vector<uint8_t> m_lostTypes;   // see BuildLostTypeOrder; empty: no reconstruction
    ColumnAffinity m_firstAffinity = ColumnAffinity::Blob;  // of the first column, while m_lostTypes is set
    std::vector<uint32_t> m_freeBlockHeaders;  // of the page being scanned, ascending
    std::vector<uint32_t> m_gapHeaders;        // its unallocated gap's tiling headers
    CellRanges m_liveAndHeaders;               // its live ranges and those headers
    std::vector<FreeBlock> m_freeBlocks;       // its free-block chain
    uint64_t m_recovered = 0;  // OnRecordRecovered calls, to see when a parser ran during a page
    LiveReadTally m_liveReads;       // live rows read from it
    std::string m_readFailure;       // SQLite's reason for its first read that failed
    bool m_nothingTold = false;      // the log said already that it yields nothing
    std::vector<CarveProblem> m_problems;
    std::vector<PageRun> m_dataRuns;  // of the open file
    OlderPageVersions m_olderPages;
    std::shared_ptr<const DatabaseCheckResult> m_check;  // of the database open
    std::shared_ptr<LiveReadRoute> m_route;              // of its live reads
    std::vector<std::weak_ptr<LiveReadRoute>> m_routes;  // of every connection opened for SQL
    std::vector<uint32_t> m_givenStarts;  // ScanGivenPage: where the records of the cells it gave start, sorted
    bool m_readingOlder = false;  // while an older version is carved
    uint32_t m_olderOwner = 0;    // the root page of the table that held it; 0: none known
    CellRanges m_olderLive;       // its live ranges
    std::unordered_set<uint64_t> m_reported;  // the rows this ScanTable took from older versions
    std::unordered_map<uint32_t, std::vector<int64_t>> m_liveRowids;  // by table root page, ascending
};
