#include "DatabaseRebuild.h"

#include "BtreeCell.h"
#include "ByteReader.h"
#include "CHandles.h"
#include "CopyBounds.h"
#include "CopyDefinitions.h"
#include "CopySchema.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "OverflowChain.h"
#include "QueryGuard.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr uint64_t kMaxRowBytes = 1'000'000'000;  // SQLite's own limit of a value's length
// Rule W7: the most a value of a record grows by in the copy: a number made text by its column's
// affinity (24 characters, in UTF-16) and its longer serial type; and a cell's own bytes around
// its record (its lengths, its pointer, its key in the interior pages above it).
constexpr uint64_t kValueGrowth = 50;
constexpr uint64_t kCellBytes = 40;
// A cell's bytes around its record on a table leaf of the original: its lengths and its pointer.
constexpr uint64_t kCellOwnBytes = 8;

// What became of a row the copy was given.
enum class RowWritten { kWritten, kNotWritten, kOverBound };

bool Exec(sqlite3* db, const std::string& sql, std::string* error = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Runs one statement that the engine wrote (nothing after it); false with SQLite's reason.
bool RunOne(sqlite3* db, const std::string& sql, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, &tail);
    SqliteStmt st(raw);
    if (rc == SQLITE_OK && st && tail && std::string_view(tail).find_first_not_of(" ") == std::string_view::npos &&
        sqlite3_step(st.get()) == SQLITE_DONE)
        return true;
    *error = rc == SQLITE_OK && st && sqlite3_errcode(db) == SQLITE_OK ? "it is more than one statement" : sqlite3_errmsg(db);
    return false;
}

// "a","b",...: the names quoted as identifiers, joined by commas.
std::string QuotedList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ',';
        list += QuoteIdentifier(name);
    }
    return list;
}

const char* EncodingName(sqlitefmt::TextEncoding encoding) {
    switch (encoding) {
        case sqlitefmt::TextEncoding::Utf16le: return "UTF-16le";
        case sqlitefmt::TextEncoding::Utf16be: return "UTF-16be";
        default: return "UTF-8";
    }
}

unsigned char BindEncoding(sqlitefmt::TextEncoding encoding) {
    switch (encoding) {
        case sqlitefmt::TextEncoding::Utf16le: return SQLITE_UTF16LE;
        case sqlitefmt::TextEncoding::Utf16be: return SQLITE_UTF16BE;
        default: return SQLITE_UTF8;
    }
}

// Writes the rows of one table (rules W1, W2): one INSERT per number of stored columns. Each
// row is let in by the copy's bounds first (rule W7), its absent columns at their defaults.
class TableWriter {
public:
    TableWriter(sqlite3* copy, const SchemaEntry& table, sqlitefmt::TextEncoding encoding, CopyBounds& bounds,
                std::span<const uint64_t> absentBytes)
        : m_copy(copy), m_table(table), m_encoding(BindEncoding(encoding)), m_bounds(bounds), m_absentBytes(absentBytes) {
        // A table without an INTEGER PRIMARY KEY is given its rowid by one of the names SQLite
        // keeps for it that no column has taken.
        if (table.rowidAlias < 0) {
            for (const char* name : {"rowid", "_rowid_", "oid"}) {
                if (std::none_of(table.columns.begin(), table.columns.end(),
                                 [&](const std::string& c) { return NameKey(c) == name; })) {
                    m_rowidName = name;
                    break;
                }
            }
        }
    }

    // The row as the record in `payload` holds it.
    RowWritten Write(int64_t rowid, std::span<const uint8_t> payload, const RecordShape& shape) {
        m_lastStep = SQLITE_DONE;
        const uint32_t columns = std::min<uint32_t>(shape.columns, uint32_t(m_table.columns.size()));
        sqlite3_stmt* st = StatementFor(columns);
        if (!st) return RowWritten::kNotWritten;
        int parameter = 1;
        if (!m_rowidName.empty()) sqlite3_bind_int64(st, parameter++, rowid);
        ByteReader header(payload.first(shape.headerSize));
        header.SqliteVarint();  // the header's length
        ByteReader body(payload, shape.headerSize);
        uint64_t growth = 0;
        for (uint32_t c = 0; c < columns; ++c, ++parameter) {
            const sqlitefmt::SerialTypeAt type = sqlitefmt::ReadSerialType(payload.first(shape.headerSize), header.Position());
            if (!type.info || !header.Skip(type.length)) return RowWritten::kNotWritten;
            const auto bytes = body.Take(static_cast<size_t>(type.info->size));
            if (!bytes) return RowWritten::kNotWritten;
            Bind(st, parameter, type.info->kind, *bytes, int(c) == m_table.rowidAlias ? &rowid : nullptr);
            growth += type.info->kind == sqlitefmt::kKindBlob || type.info->kind == sqlitefmt::kKindNull ? 0 : kValueGrowth;
        }
        const uint64_t absent = columns < m_absentBytes.size() ? m_absentBytes[columns] : 0;
        const uint64_t own = payload.size() + absent + kCellOwnBytes;
        if (const auto admitted = m_bounds.AdmitRow(payload.size() + absent + growth + kCellBytes, own);
            admitted != CopyBounds::Admitted::kYes) {
            m_pastTheCopysRoom = admitted == CopyBounds::Admitted::kCopyPastItsRoom;
            sqlite3_clear_bindings(st);
            return RowWritten::kOverBound;
        }
        m_lastStep = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return m_lastStep == SQLITE_DONE && sqlite3_changes(m_copy) > 0 ? RowWritten::kWritten : RowWritten::kNotWritten;
    }
    // What SQLite answered the last row written.
    int LastStep() const { return m_lastStep; }
    // The last row was not let in by the copy's room (else by its table's own bound).
    bool PastTheCopysRoom() const { return m_pastTheCopysRoom; }

private:
    // Rule W2: the value as stored; the INTEGER PRIMARY KEY's NULL is the rowid.
    void Bind(sqlite3_stmt* st, int parameter, uint32_t kind, std::span<const uint8_t> bytes, const int64_t* rowid) {
        using namespace sqlitefmt;
        switch (kind) {
            case kKindNull:
                if (rowid)
                    sqlite3_bind_int64(st, parameter, *rowid);
                else
                    sqlite3_bind_null(st, parameter);
                return;
            case kKindZero: sqlite3_bind_int64(st, parameter, 0); return;
            case kKindOne: sqlite3_bind_int64(st, parameter, 1); return;
            case kKindReal: sqlite3_bind_double(st, parameter, std::bit_cast<double>(*ByteReader(bytes).U64())); return;
            case kKindText:
                sqlite3_bind_text64(st, parameter, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                    SQLITE_STATIC, m_encoding);
                return;
            case kKindBlob: sqlite3_bind_blob64(st, parameter, bytes.data(), bytes.size(), SQLITE_STATIC); return;
            default: sqlite3_bind_int64(st, parameter, ByteReader(bytes).IntBE(bytes.size()).value_or(0)); return;
        }
    }

    sqlite3_stmt* StatementFor(uint32_t columns) {
        if (columns == 0 && m_rowidName.empty()) return nullptr;
        auto [it, made] = m_statements.try_emplace(columns);
        if (!made) return it->second.get();
        std::vector<std::string> names;
        if (!m_rowidName.empty()) names.push_back(m_rowidName);
        names.insert(names.end(), m_table.columns.begin(), m_table.columns.begin() + columns);
        std::string values;
        for (size_t i = 0; i < names.size(); ++i) values += i ? ",?" : "?";
        const std::string sql = "INSERT OR IGNORE INTO main." + QuoteIdentifier(m_table.name) + "(" + QuotedList(names) +
                                ") VALUES(" + values + ")";
        it->second = PrepareStatement(m_copy, sql.c_str());
        return it->second.get();
    }

    sqlite3* m_copy;
    const SchemaEntry& m_table;
    unsigned char m_encoding;
    CopyBounds& m_bounds;
    std::span<const uint64_t> m_absentBytes;
    std::string m_rowidName;
    std::unordered_map<uint32_t, SqliteStmt> m_statements;
    int m_lastStep = SQLITE_DONE;
    bool m_pastTheCopysRoom = false;
};

// A statement that SQLite's answer `code` stopped part-way through its writes (the copy's
// bounds, a stop): the copy, written without a journal, cannot take it back.
bool StoppedPartWay(int code) {
    switch (code & 0xff) {
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
        case SQLITE_NOMEM:
        case SQLITE_IOERR: return true;
        default: return false;
    }
}

// Whether the entry is one of the tables the copy makes (SQLite's own, sqlite_sequence and the
// like, are made and kept by SQLite itself), and whether it is made as a virtual table.
bool IsCopiedTable(const SchemaEntry& entry) { return entry.type == "table" && !IsSqliteOwnTable(entry.name); }
bool IsVirtualTableEntry(const SchemaEntry& entry) { return entry.root == 0 && DefinesVirtualTable(entry); }

class Rebuild {
public:
    Rebuild(const RebuildSource& source, sqlite3* copy, CopyBounds& bounds, RebuildReport& report)
        : m_source(source), m_copy(copy), m_bounds(bounds), m_report(report), m_pageSize(source.header.pageSize),
          m_usable(source.header.usableSize), m_chain(source.file, m_pageSize, m_usable, source.survey.Pages(), source.stop),
          m_definitions(source.original, source.schema), m_schema(copy), m_treeOf(source.schema.size(), -1) {
        for (size_t t = 0; t < source.entryOf.size(); ++t)
            if (source.entryOf[t] >= 0) m_treeOf[size_t(source.entryOf[t])] = int32_t(t);
        for (size_t e = 0; e < source.schema.size(); ++e) {
            const SchemaEntry& entry = source.schema[e];
            if (IsCopiedTable(entry) && !IsVirtualTableEntry(entry))
                m_tablesNamed[NameKey(entry.name)].push_back(e);
            else if (entry.type == "index" && !entry.sql.empty())
                m_indexesOn[NameKey(entry.table)].push_back(e);
        }
    }

    bool Stopped() const { return m_source.stop && m_source.stop->load(std::memory_order_relaxed); }
    // A write stopped part-way (rule W7, a stop, the work budget), or the copy's schema could not
    // be kept (rule W8): the copy is not to be kept.
    bool Aborted() const { return m_abortedBy != SQLITE_OK; }
    // SQLite's answer to that write.
    int AbortedBy() const { return m_abortedBy; }

    // Makes every object of the copy and writes its rows (rules W3, W4, W8), unless stopped or
    // aborted.
    void Run() {
        const std::vector<SchemaEntry>& schema = m_source.schema;
        for (const SchemaEntry& entry : schema)
            if (IsCopiedTable(entry) && IsVirtualTableEntry(entry) && !Ended()) MakeVirtualTable(entry);
        for (const SchemaEntry& entry : schema) {
            if (!IsCopiedTable(entry) || IsVirtualTableEntry(entry) || Ended()) continue;
            m_schema.Hold({entry.name});
            CopyTablesNamed(entry.name);
            m_schema.Hold({});
            EndOfBatchPart();
        }
        // The indexes of tables the copy does not make: SQLite tells why.
        for (const SchemaEntry& entry : schema) {
            if (Ended()) return;
            if (entry.type == "index" && !entry.sql.empty() && m_indexesOn.count(NameKey(entry.table))) {
                MakeIndex(entry);
                EndOfBatchPart();
            }
        }
        if (Ended()) return;
        TellIndexesLeftOut();
        if (const int rc = m_schema.Restore(); rc != SQLITE_OK) Fail(rc);
    }

private:
    bool Ended() const { return Stopped() || Aborted(); }

    // Rule W8: when a batch of objects is made, SQLite forgets them (the tables held stay).
    void EndOfBatchPart() {
        if (Ended()) return;
        if (const int rc = m_schema.SetAsideWhenFull(); rc != SQLITE_OK) Fail(rc);
    }

    // Rule W3: a virtual table, made before every table so that the tables it makes for itself
    // are its own; they are emptied of what its making wrote, the original's rows come instead,
    // and their indexes.
    void MakeVirtualTable(const SchemaEntry& table) {
        std::string why;
        if (m_schema.Find(table.name)) {
            Note("virtual table " + table.name + " is left out: the copy holds another object of its name");
            return;
        }
        if (!m_definitions.ReadsVirtualTable(table.name)) {
            Note("virtual table " + table.name + " is left out: SQLite reads no virtual table of that name");
            return;
        }
        const auto sql = DeclaredVirtualTable(table, &why);
        if (!sql) {
            Note("virtual table " + table.name + " is left out: " + why);
            return;
        }
        const int64_t before = LastSchemaRowid();
        const bool made = RunOne(m_copy, *sql, &why);
        m_bounds.Changed();  // rule W7: the tables its module made for itself
        if (!made) Abort(sqlite3_errcode(m_copy));
        // The tables it made for itself, also those that a making that failed part-way left.
        std::vector<std::string> own;
        {
            SqliteStmt tables = PrepareStatement(m_copy, "SELECT name FROM main.sqlite_schema WHERE rowid > ?1 AND type = 'table'");
            if (!tables) {
                Fail(sqlite3_extended_errcode(m_copy));
                return;
            }
            sqlite3_bind_int64(tables.get(), 1, before);
            while (sqlite3_step(tables.get()) == SQLITE_ROW) {
                std::string name = ColumnString(tables.get(), 0);
                if (NameKey(name) != NameKey(table.name)) own.push_back(std::move(name));
            }
        }
        if (Ended()) return;
        // Rule W8: none of them under the name of an object that SQLite no longer sees.
        const auto taken = std::find_if(own.begin(), own.end(), [&](const std::string& name) { return m_schema.Find(name); });
        if (!made || taken != own.end()) {
            if (made) why = "the copy holds another object of the name " + *taken + ", which it makes for itself";
            std::vector<std::string> unmake = own;
            if (made) unmake.insert(unmake.begin(), table.name);  // its module drops its own tables with it
            for (const std::string& name : unmake) {
                std::string dropped;
                if (!RunOne(m_copy, "DROP TABLE IF EXISTS main." + QuoteIdentifier(name), &dropped)) {
                    Fail(sqlite3_extended_errcode(m_copy));
                    return;
                }
            }
            Note("virtual table " + table.name + " is left out: " + why);
            return;
        }
        m_schema.Made(table.name, CopySchema::Kind::kVirtualTable);
        for (const std::string& name : own) {
            m_schema.Made(name, CopySchema::Kind::kOwnTable);
            if (!RunOne(m_copy, "DELETE FROM main." + QuoteIdentifier(name), &why)) Abort(sqlite3_errcode(m_copy));
        }
        m_schema.Hold(own);
        for (const std::string& name : own)
            if (!Ended()) CopyTablesNamed(name);
        MakeIndexesOn(table.name);
        m_schema.Hold({});
        EndOfBatchPart();
    }

    // Rules W3, W4: every entry of the name, in the schema's order, as SQLite reads the table of
    // that name, with their rows; then the indexes on it. Once for each name.
    void CopyTablesNamed(const std::string& name) {
        const auto entries = m_tablesNamed.extract(NameKey(name));
        if (!entries.empty()) {
            std::string why;
            const auto declared = m_definitions.Table(m_source.schema[entries.mapped().front()], &why);
            for (size_t e : entries.mapped()) {
                if (Ended() || m_leftOut.count(NameKey(name))) return;
                CopyTable(m_source.schema[e], m_treeOf[e], declared, why);
            }
        }
        if (!m_leftOut.count(NameKey(name))) MakeIndexesOn(name);
    }

    void CopyTable(const SchemaEntry& table, int32_t tree, const std::optional<::CopyTable>& declared,
                   const std::string& notDeclared) {
        if (!declared) {
            Note("table " + table.name + " is not made: " + notDeclared);
            return;
        }
        const auto made = m_schema.Find(table.name);
        if (!made) {
            std::string why;
            if (!RunOne(m_copy, declared->sql, &why)) {
                Abort(sqlite3_errcode(m_copy));
                Note("table " + table.name + " is not made: " + why);
                return;
            }
            m_schema.Made(table.name, CopySchema::Kind::kTable);
            for (const std::string& note : declared->notes) Note(note);
        } else if (*made == CopySchema::Kind::kTable) {
            Note("table " + table.name + " is defined more than once; the copy holds the one SQLite reads");
        } else if (*made != CopySchema::Kind::kOwnTable) {
            Note("table " + table.name + " is not made: the copy holds another object of its name");
            return;
        }
        if (table.root == 0) return;
        m_bounds.BeginTable();
        TableRows rows;
        if (declared->withoutRowid)
            rows = CopyBySql(table, *declared);
        else if (tree >= 0)
            rows = WriteRows(table, m_source.survey.PagesOf(size_t(tree)), declared->absentBytes);
        if (rows.over == RowWritten::kOverBound ||
            (!Ended() && !m_bounds.TableWithinBound(m_indexesOn.count(NameKey(table.name)) > 0))) {
            LeaveOut(table.name, rows.pastTheCopysRoom);
            return;
        }
        TableSize& size = m_sizes[NameKey(table.name)];
        size.pages += m_bounds.TablePages();
        size.rows += rows.written;
        m_report.tables.push_back({table.name, rows.written, tree});
    }

    // Rule W7: a table over its bound, or one that would make the copy pass its own, is left out
    // alone: dropped with what it holds; a virtual table's own table is emptied (its virtual
    // table keeps its other tables).
    void LeaveOut(const std::string& name, bool pastTheCopysRoom) {
        m_leftOut.insert(NameKey(name));
        const bool own = m_schema.Find(name) == CopySchema::Kind::kOwnTable;
        std::string why;
        if (!RunOne(m_copy, (own ? "DELETE FROM main." : "DROP TABLE IF EXISTS main.") + QuoteIdentifier(name), &why)) {
            Fail(sqlite3_extended_errcode(m_copy));
            return;
        }
        Note("table " + name + (own ? " (a virtual table's own)" : "") + " is left out: its rows would make " +
             (pastTheCopysRoom ? "the copy pass " + std::to_string(kCopyPagesPerPage) + " times the data the original holds"
                               : "it pass " + std::to_string(kCopyPagesPerPage) + " times the bytes they hold in the original"));
    }

    // Rule W4: the indexes on the table, once its rows are in.
    void MakeIndexesOn(const std::string& table) {
        const auto indexes = m_indexesOn.extract(NameKey(table));
        if (indexes.empty()) return;
        for (size_t e : indexes.mapped()) {
            if (Ended()) return;
            MakeIndex(m_source.schema[e]);
            EndOfBatchPart();
        }
    }

    // Rule W4: an index on plain columns.
    void MakeIndex(const SchemaEntry& index) {
        std::string why;
        if (m_schema.Find(index.name)) {
            Note("index " + index.name + " is left out: the copy holds another object of its name");
            return;
        }
        const auto sql = m_definitions.Index(index, &why);
        // Rule W7.
        if (const auto size = m_sizes.find(NameKey(index.table));
            sql && size != m_sizes.end() && !m_bounds.IndexFits(size->second.pages, size->second.rows)) {
            m_indexesLeftOut.push_back(index.name);
            return;
        }
        if (sql && RunOne(m_copy, *sql, &why)) {
            m_schema.Made(index.name, CopySchema::Kind::kIndex);
            return;
        }
        if (sql) Abort(sqlite3_errcode(m_copy));
        Note("index " + index.name + " is left out: " + why);
    }

    void Note(std::string note) { m_report.notes.push_back(std::move(note)); }

    // One note for every index the copy's room left out (rule W7), naming the first few.
    void TellIndexesLeftOut() {
        if (m_indexesLeftOut.empty()) return;
        constexpr size_t kNamed = 5;
        std::string names;
        for (size_t i = 0; i < m_indexesLeftOut.size() && i < kNamed; ++i) names += (i ? ", " : "") + m_indexesLeftOut[i];
        if (m_indexesLeftOut.size() > kNamed) names += " and " + std::to_string(m_indexesLeftOut.size() - kNamed) + " more";
        Note(std::to_string(m_indexesLeftOut.size()) + (m_indexesLeftOut.size() == 1 ? " index is" : " indexes are") +
             " left out: they would make the copy pass " + std::to_string(kCopyPagesPerPage) +
             " times the data the original holds (" + names + ")");
    }
    void Abort(int code) {
        if (StoppedPartWay(code)) m_abortedBy = code;
    }
    // The copy cannot be kept: SQLite's code, or SQLITE_ERROR when it named none.
    void Fail(int code) {
        if (!Aborted()) m_abortedBy = code != SQLITE_OK ? code : SQLITE_ERROR;
    }

    int64_t LastSchemaRowid() {
        SqliteStmt st = PrepareStatement(m_copy, "SELECT max(rowid) FROM main.sqlite_schema");
        return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    }

    // What the rows of a table came to.
    struct TableRows {
        uint64_t written = 0;
        RowWritten over = RowWritten::kWritten;  // kOverBound: a bound of rule W7 ended them
        bool pastTheCopysRoom = false;           // the copy's room, not the table's own bound
    };

    // Rule W1 over the leaves of the tree.
    TableRows WriteRows(const SchemaEntry& table, const SurveyedTree& tree, std::span<const uint64_t> absentBytes) {
        TableWriter writer(m_copy, table, m_source.header.encoding, m_bounds, absentBytes);
        TableRows rows;
        for (const SurveyLeaf& leaf : tree.leaves)
            WriteLeaf(leaf.page, {leaf.passedOver, false}, table, writer, rows);
        for (uint32_t page : tree.adoptedLeaves) {
            const auto carved = tree.carvedCells.find(page);
            WriteLeaf(
                page,
                {carved == tree.carvedCells.end() ? std::span<const uint16_t>() : carved->second, false},
                table, writer, rows);
        }
        // Last, so that no row read in its place gives way to one whose key damage may have moved.
        for (const auto& [page, cells] : tree.misplacedRows)
            WriteLeaf(page, {cells, true}, table, writer, rows);
        return rows;
    }

    // Rule W3: a table WITHOUT ROWID, by SQL from the table SQLite reads by its name in the
    // original, its stored columns named, through its own b-tree; each row let in by rule W7
    // with the bytes SQLite read.
    TableRows CopyBySql(const SchemaEntry& table, const ::CopyTable& declared) {
        const std::string columns = QuotedList(declared.readColumns);
        SqliteStmt read = PrepareStatement(m_source.original, ("SELECT " + columns + " FROM main." + QuoteIdentifier(table.name) +
                                                               " INDEXED BY " + QuoteIdentifier(declared.primaryKeyIndex))
                                                                  .c_str());
        std::string values;
        for (size_t c = 0; c < declared.readColumns.size(); ++c) values += c ? ",?" : "?";
        SqliteStmt write = PrepareStatement(m_copy, ("INSERT OR IGNORE INTO main." + QuoteIdentifier(table.name) + "(" +
                                                     columns + ") VALUES(" + values + ")")
                                                        .c_str());
        TableRows rows;
        if (!read || !write) return rows;
        const int count = int(declared.readColumns.size());
        int rc;
        while (!Aborted() && (rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            uint64_t own = kCellOwnBytes, growth = kCellBytes;
            for (int c = 0; c < count; ++c) {
                own += uint64_t(sqlite3_column_bytes(read.get(), c)) + 9;
                const int type = sqlite3_column_type(read.get(), c);
                growth += type == SQLITE_INTEGER || type == SQLITE_FLOAT || type == SQLITE_TEXT ? kValueGrowth : 0;
            }
            if (const auto admitted = m_bounds.AdmitRow(own + growth, own); admitted != CopyBounds::Admitted::kYes) {
                rows.over = RowWritten::kOverBound;
                rows.pastTheCopysRoom = admitted == CopyBounds::Admitted::kCopyPastItsRoom;
                return rows;
            }
            for (int c = 0; c < count; ++c) sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c));
            const int written = sqlite3_step(write.get());
            if (written == SQLITE_DONE)
                rows.written += uint64_t(sqlite3_changes(m_copy));
            else
                Abort(written);
            sqlite3_reset(write.get());
        }
        if (!Aborted() && !Stopped() && rc != SQLITE_DONE)
            Note("table " + table.name + " is read by SQL up to its damage: " + sqlite3_errmsg(m_source.original));
        return rows;
    }

    // Cells of a leaf by pointer index, rising: those passed over, or the only ones written.
    struct CellChoice {
        std::span<const uint16_t> cells;
        bool only = false;
    };

    // The cells of the leaf that the survey read as the table's rows.
    void WriteLeaf(uint32_t page, CellChoice choice, const SchemaEntry& table, TableWriter& writer,
                   TableRows& rows) {
        if (Stopped() || Aborted() || rows.over == RowWritten::kOverBound) return;
        m_page.resize(m_pageSize);
        if (!ReadDatabasePage(m_source.file, m_pageSize, page, m_page)) return;
        if (m_page[BtreeHeaderOffset(page)] != sqlitefmt::kLeafTable) return;
        uint32_t index = 0;
        auto named = choice.cells.begin();
        ForEachStandingCell(m_page, page, sqlitefmt::kLeafTable, m_usable, m_source.survey.Pages(),
                            [&](const std::optional<BtreeCell>& cell) {
                                if (Stopped()) return false;
                                const uint32_t at = index++;
                                const bool isNamed = named != choice.cells.end() && *named == at;
                                if (isNamed) ++named;
                                if (isNamed != choice.only) return true;
                                if (!cell) return true;
                                std::optional<std::vector<uint8_t>> whole;
                                std::span<const uint8_t> payload = cell->local;
                                if (cell->overflow) {
                                    whole = m_chain.Payload(*cell, kMaxRowBytes);
                                    if (!whole) return true;
                                    payload = *whole;
                                }
                                const auto shape = ReadRecordShape(payload, cell->payloadSize);
                                if (!shape || shape->columns > table.columns.size()) return true;
                                switch (writer.Write(cell->key, payload, *shape)) {
                                    case RowWritten::kWritten:
                                        ++rows.written;
                                        break;
                                    case RowWritten::kNotWritten:
                                        Abort(writer.LastStep());
                                        break;
                                    case RowWritten::kOverBound:
                                        rows.over = RowWritten::kOverBound;
                                        rows.pastTheCopysRoom = writer.PastTheCopysRoom();
                                        return false;
                                }
                                return !Aborted();
                            });
    }

    const RebuildSource& m_source;
    sqlite3* m_copy;
    CopyBounds& m_bounds;
    RebuildReport& m_report;
    uint32_t m_pageSize;
    uint32_t m_usable;
    OverflowChain m_chain;
    std::vector<uint8_t> m_page;
    CopyDefinitions m_definitions;
    CopySchema m_schema;
    std::vector<int32_t> m_treeOf;  // each entry's b-tree among the source's trees; -1: none
    // The entries (their indexes in the schema) not yet made, by NameKey: the tables of a name,
    // and the indexes on a table.
    std::unordered_map<std::string, std::vector<size_t>> m_tablesNamed, m_indexesOn;
    // Rule W7: the pages and rows of each table in the copy (by NameKey), for its indexes; the
    // tables left out (NameKey), and the indexes.
    struct TableSize {
        uint64_t pages = 0, rows = 0;
    };
    std::unordered_map<std::string, TableSize> m_sizes;
    std::unordered_set<std::string> m_leftOut;
    std::vector<std::string> m_indexesLeftOut;
    int m_abortedBy = SQLITE_OK;
};

// The pages the original holds in data (rule W7): not the holes of a sparse file.
uint64_t DataPages(const RebuildSource& source) {
    const uint32_t pageSize = source.header.pageSize;
    return PagesIn(DatabaseDataRuns(source.file, pageSize, DatabasePageCount(source.file, pageSize)));
}

// What the copy's schema takes at the end: each definition about as the original holds it, in
// its encoding (twice the bytes of UTF-8 in UTF-16 at the most), with its names and a cell
// around it.
uint64_t SchemaBytes(const RebuildSource& source) {
    const uint64_t perByte = source.header.encoding == sqlitefmt::TextEncoding::Utf8 ? 1 : 2;
    uint64_t bytes = 0;
    for (const SchemaEntry& entry : source.schema)
        bytes += perByte * (entry.sql.size() + entry.name.size() + entry.table.size()) + 64;
    return bytes;
}

// The copy's connection: its own bounds (rule W7), the original's encoding and page size
// (rule W5), no journal (a copy that is not finished is removed, never recovered).
SqliteDb CreateCopy(const RebuildSource& source, const std::filesystem::path& target, uint64_t dataPages,
                    std::string& problem) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    SqliteDb copy = OpenBoundedDatabase(
        target.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr,
        [&](sqlite3*) {
            return QueryBounds{source.stop, dataPages * source.header.pageSize, target.filename().string(),
                               source.copyTime};
        },
        &problem);
    if (!copy) return nullptr;
    sqlite3* raw = copy.get();
    // Rule W6: a full-text table's tokenizer pointer cannot be set, and nothing the copy holds
    // runs a function that is not harmless.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    const std::string setup = "PRAGMA encoding='" + std::string(EncodingName(source.header.encoding)) +
                              "'; PRAGMA page_size=" + std::to_string(source.header.pageSize) +
                              "; PRAGMA auto_vacuum=NONE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF";
    if (!Exec(copy.get(), setup, &problem)) return nullptr;
    return copy;
}

}  // namespace

RebuildReport RebuildDatabase(const RebuildSource& source, const std::filesystem::path& target) {
    RebuildReport report;
    const uint64_t dataPages = DataPages(source);
    SqliteDb copy = CreateCopy(source, target, dataPages, report.problem);
    auto fail = [&](std::string problem) {
        copy.reset();
        std::error_code ec;
        std::filesystem::remove(target, ec);
        if (report.problem.empty()) report.problem = std::move(problem);
        report.made = false;
        return report;
    };
    if (!copy || !Exec(copy.get(), "BEGIN", &report.problem)) return fail("the copy cannot be made");
    // The bounds and the making hold statements of the copy: they end before it is closed.
    std::string ended;  // why the making ended without a copy
    {
        CopyBounds bounds(copy.get(), dataPages, source.header.usableSize, SchemaBytes(source));
        if (!Exec(copy.get(), "PRAGMA max_page_count=" + std::to_string(bounds.MaxPages()), &report.problem))
            return fail("the copy cannot be made");
        Rebuild rebuild(source, copy.get(), bounds, report);
        rebuild.Run();
        if (rebuild.Stopped())
            ended = "the scan was stopped";
        else if (rebuild.Aborted())
            ended = (rebuild.AbortedBy() & 0xff) == SQLITE_FULL
                        ? "it would grow past " + std::to_string(kCopyPagesPerPage) + " times the data the original holds"
                        : std::string(sqlite3_errstr(rebuild.AbortedBy()));
    }
    if (!ended.empty()) return fail(ended);
    if (!Exec(copy.get(), "COMMIT", &report.problem)) return fail("the copy cannot be written");
    if (sqlite3_close(copy.release()) != SQLITE_OK) return fail("the copy cannot be closed");
    report.made = true;
    return report;
}
