#include "DatabaseRebuild.h"

#include "BtreeCell.h"
#include "ByteReader.h"
#include "CHandles.h"
#include "DatabasePage.h"
#include "LiveCellMap.h"
#include "OverflowChain.h"
#include "SqlHelpers.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr uint64_t kMaxRowBytes = 1'000'000'000;  // SQLite's own limit of a value's length

bool Exec(sqlite3* db, const std::string& sql, std::string* error = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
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

// Rule W6: a definition read from the damaged database is made only as what its entry is. Only
// its first statement is run, as SQLite itself reads a schema, and only when it makes an object
// of the entry's kind; the authorizer lets through what making such objects needs (a table's
// own indexes, a virtual table's own tables and rows), nothing else: no attached file, no
// pragma, no trigger, nothing dropped or altered.
class DefinitionGuard {
public:
    DefinitionGuard(sqlite3* db, const std::string& type) : m_db(db) {
        if (type == "table") m_kind = {SQLITE_CREATE_TABLE, SQLITE_CREATE_VTABLE};
        if (type == "index") m_kind = {SQLITE_CREATE_INDEX, SQLITE_CREATE_INDEX};
        if (type == "view") m_kind = {SQLITE_CREATE_VIEW, SQLITE_CREATE_VIEW};
        sqlite3_set_authorizer(m_db, &DefinitionGuard::Authorize, this);
    }
    ~DefinitionGuard() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    DefinitionGuard(const DefinitionGuard&) = delete;
    DefinitionGuard& operator=(const DefinitionGuard&) = delete;

    // Makes the definition; false with SQLite's reason (or the guard's) in *error.
    bool Make(const std::string& sql, std::string* error) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &raw, nullptr);
        SqliteStmt st(raw);
        if (rc == SQLITE_OK && (!st || !m_made)) {
            if (error) *error = "it is no definition of its kind";
            return false;
        }
        if (rc == SQLITE_OK && sqlite3_step(st.get()) == SQLITE_DONE) return true;
        if (error) *error = sqlite3_errmsg(m_db);
        return false;
    }

private:
    static int Authorize(void* self, int action, const char*, const char*, const char*, const char*) {
        auto& guard = *static_cast<DefinitionGuard*>(self);
        if (action == guard.m_kind.first || action == guard.m_kind.second) guard.m_made = true;
        switch (action) {
            case SQLITE_CREATE_TABLE:
            case SQLITE_CREATE_VTABLE:
            case SQLITE_CREATE_INDEX:
            case SQLITE_CREATE_VIEW:
            case SQLITE_REINDEX:
            case SQLITE_INSERT:  // the schema's own rows, and a virtual table's first rows
            case SQLITE_UPDATE:
            case SQLITE_READ:
            case SQLITE_SELECT:
            case SQLITE_FUNCTION:
            case SQLITE_RECURSIVE: return SQLITE_OK;
            default: return SQLITE_DENY;
        }
    }

    sqlite3* m_db;
    std::pair<int, int> m_kind{-1, -1};
    bool m_made = false;
};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The names the copy's schema holds, without regard to case (as SQLite compares them). Nothing
// is dropped from the copy, so its schema table only grows, its rowids rising: each look reads
// the entries made since the last one, and a schema of many entries is read once in all.
class CopyNames {
public:
    explicit CopyNames(sqlite3* copy) : m_copy(copy) {}

    bool Has(std::string_view name) {
        ReadNew();
        return m_names.count(Folded(name)) > 0;
    }

private:
    static std::string Folded(std::string_view name) {
        std::string folded(name);
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        return folded;
    }

    void ReadNew() {
        SqliteStmt read = PrepareStatement(m_copy, "SELECT rowid, name FROM sqlite_master WHERE rowid > ?1");
        if (!read) return;
        sqlite3_bind_int64(read.get(), 1, m_last);
        while (sqlite3_step(read.get()) == SQLITE_ROW) {
            m_last = std::max<int64_t>(m_last, sqlite3_column_int64(read.get(), 0));
            m_names.insert(Folded(ColumnBytesView(read.get(), 1).value_or("")));
        }
    }

    sqlite3* m_copy;
    int64_t m_last = 0;
    std::unordered_set<std::string> m_names;
};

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

// Writes the rows of one table (rules W1, W2): one INSERT per number of stored columns.
class TableWriter {
public:
    TableWriter(sqlite3* copy, const SchemaEntry& table, sqlitefmt::TextEncoding encoding)
        : m_copy(copy), m_table(table), m_encoding(BindEncoding(encoding)) {
        // A table without an INTEGER PRIMARY KEY is given its rowid by one of the names SQLite
        // keeps for it that no column has taken.
        if (table.rowidAlias < 0) {
            for (const char* name : {"rowid", "_rowid_", "oid"}) {
                if (std::none_of(table.columns.begin(), table.columns.end(),
                                 [&](const std::string& c) { return SameName(c, name); })) {
                    m_rowidName = name;
                    break;
                }
            }
        }
    }

    // The row as the record in `payload` holds it; true when it was written.
    bool Write(int64_t rowid, std::span<const uint8_t> payload, const RecordShape& shape) {
        const uint32_t columns = std::min<uint32_t>(shape.columns, uint32_t(m_table.columns.size()));
        sqlite3_stmt* st = StatementFor(columns);
        if (!st) return false;
        int parameter = 1;
        if (!m_rowidName.empty()) sqlite3_bind_int64(st, parameter++, rowid);
        ByteReader header(payload.first(shape.headerSize));
        header.SqliteVarint();  // the header's length
        ByteReader body(payload, shape.headerSize);
        for (uint32_t c = 0; c < columns; ++c, ++parameter) {
            const sqlitefmt::SerialTypeAt type = sqlitefmt::ReadSerialType(payload.first(shape.headerSize), header.Position());
            if (!type.info || !header.Skip(type.length)) return false;
            const auto bytes = body.Take(static_cast<size_t>(type.info->size));
            if (!bytes) return false;
            Bind(st, parameter, type.info->kind, *bytes, int(c) == m_table.rowidAlias ? &rowid : nullptr);
        }
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE && sqlite3_changes(m_copy) > 0;
    }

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
        const std::string sql = "INSERT OR IGNORE INTO " + QuoteIdentifier(m_table.name) + "(" + QuotedList(names) +
                                ") VALUES(" + values + ")";
        it->second = PrepareStatement(m_copy, sql.c_str());
        return it->second.get();
    }

    sqlite3* m_copy;
    const SchemaEntry& m_table;
    unsigned char m_encoding;
    std::string m_rowidName;
    std::unordered_map<uint32_t, SqliteStmt> m_statements;
};

class Rebuild {
public:
    Rebuild(const RebuildSource& source, sqlite3* copy)
        : m_source(source), m_copy(copy), m_pageSize(source.header.pageSize), m_usable(source.header.usableSize),
          m_chain(source.file, m_pageSize, m_usable, source.survey.Pages(), source.stop), m_names(copy) {}

    bool Stopped() const { return m_source.stop && m_source.stop->load(std::memory_order_relaxed); }

    // Rule W3: the table as its definition makes it, else with its column names alone.
    bool MakeTable(const SchemaEntry& table, RebuildReport& report) {
        if (m_names.Has(table.name)) return true;  // made with a virtual table
        std::string error;
        if (DefinitionGuard(m_copy, "table").Make(table.sql, &error)) return true;
        if (table.root == 0 || table.columns.empty()) {
            report.notes.push_back("table " + table.name + " is not made: " + error);
            return false;
        }
        if (!Exec(m_copy, "CREATE TABLE " + QuoteIdentifier(table.name) + "(" + QuotedList(table.columns) + ")")) {
            report.notes.push_back("table " + table.name + " is not made: " + error);
            return false;
        }
        report.notes.push_back("table " + table.name + " is made with its column names alone: " + error);
        return true;
    }

    // Rule W1 over the leaves of the tree.
    uint64_t WriteRows(const SchemaEntry& table, const SurveyedTree& tree) {
        TableWriter writer(m_copy, table, m_source.header.encoding);
        uint64_t rows = 0;
        for (const SurveyLeaf& leaf : tree.leaves) rows += WriteLeaf(leaf.page, leaf.passedOver, table, writer);
        for (uint32_t page : tree.adoptedLeaves) rows += WriteLeaf(page, {}, table, writer);
        return rows;
    }

    bool InCopy(const std::string& name) { return m_names.Has(name); }

    // Rule W3: a table WITHOUT ROWID, by SQL from the original.
    uint64_t CopyBySql(const SchemaEntry& table, RebuildReport& report) {
        SqliteStmt read = PrepareStatement(m_source.original, ("SELECT * FROM " + QuoteIdentifier(table.name)).c_str());
        if (!read) return 0;
        const int columns = sqlite3_column_count(read.get());
        std::string values;
        for (int c = 0; c < columns; ++c) values += c ? ",?" : "?";
        SqliteStmt write = PrepareStatement(
            m_copy, ("INSERT OR IGNORE INTO " + QuoteIdentifier(table.name) + " VALUES(" + values + ")").c_str());
        if (!write) return 0;
        uint64_t rows = 0;
        int rc;
        while (!Stopped() && (rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c));
            if (sqlite3_step(write.get()) == SQLITE_DONE) rows += uint64_t(sqlite3_changes(m_copy));
            sqlite3_reset(write.get());
        }
        if (!Stopped() && rc != SQLITE_DONE)
            report.notes.push_back("table " + table.name + " is read by SQL up to its damage: " +
                                   sqlite3_errmsg(m_source.original));
        return rows;
    }

private:
    // The cells of the leaf that the survey read, none that it passed over (rising indexes).
    uint64_t WriteLeaf(uint32_t page, std::span<const uint16_t> passedOver, const SchemaEntry& table,
                       TableWriter& writer) {
        if (Stopped()) return 0;
        m_page.resize(m_pageSize);
        if (!ReadDatabasePage(m_source.file, m_pageSize, page, m_page)) return 0;
        if (m_page[BtreeHeaderOffset(page)] != sqlitefmt::kLeafTable) return 0;
        const uint32_t count = CountBtreeCells(m_page, page, sqlitefmt::kLeafTable, m_usable).kept;
        uint64_t rows = 0;
        uint32_t index = 0;
        auto passed = passedOver.begin();
        ForEachBtreeCell(m_page, page, sqlitefmt::kLeafTable, count, m_usable, m_source.survey.Pages(),
                         [&](const std::optional<BtreeCell>& cell) {
                             if (Stopped()) return false;
                             const uint32_t at = index++;
                             if (passed != passedOver.end() && *passed == at) {
                                 ++passed;
                                 return true;
                             }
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
                             if (writer.Write(cell->key, payload, *shape)) ++rows;
                             return true;
                         });
        return rows;
    }

    const RebuildSource& m_source;
    sqlite3* m_copy;
    uint32_t m_pageSize;
    uint32_t m_usable;
    OverflowChain m_chain;
    CopyNames m_names;
    std::vector<uint8_t> m_page;
};

SqliteDb CreateCopy(const std::filesystem::path& target, const sqlitefmt::DatabaseHeader& header, std::string& problem) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    SqliteDb copy(raw);
    // Rule W6: what the damaged database defines (a check, a default, an index on an
    // expression) runs no function that is not harmless, and the full-text tokenizer pointer
    // cannot be set.
    if (raw) {
        sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    }
    // Rule W5, and no journal: a copy that is not finished is removed, never recovered.
    const std::string setup = "PRAGMA encoding='" + std::string(EncodingName(header.encoding)) +
                              "'; PRAGMA page_size=" + std::to_string(header.pageSize) +
                              "; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF";
    if (rc != SQLITE_OK || !Exec(copy.get(), setup, &problem)) {
        if (problem.empty()) problem = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return nullptr;
    }
    return copy;
}

}  // namespace

RebuildReport RebuildDatabase(const RebuildSource& source, const std::filesystem::path& target) {
    RebuildReport report;
    SqliteDb copy = CreateCopy(target, source.header, report.problem);
    auto fail = [&](std::string problem) {
        copy.reset();
        std::error_code ec;
        std::filesystem::remove(target, ec);
        if (report.problem.empty()) report.problem = std::move(problem);
        report.made = false;
        return report;
    };
    if (!copy || !Exec(copy.get(), "BEGIN", &report.problem)) return fail("the copy cannot be made");
    std::vector<int32_t> treeOf(source.schema.size(), -1);
    for (size_t t = 0; t < source.entryOf.size(); ++t)
        if (source.entryOf[t] >= 0) treeOf[size_t(source.entryOf[t])] = int32_t(t);
    Rebuild rebuild(source, copy.get());
    for (size_t e = 0; e < source.schema.size(); ++e) {
        if (rebuild.Stopped()) return fail("the scan was stopped");
        const SchemaEntry& entry = source.schema[e];
        // SQLite's own tables (sqlite_sequence, ...) are made and kept by SQLite itself.
        if (entry.type != "table" || IsSqliteOwnTable(entry.name) || !rebuild.MakeTable(entry, report) ||
            entry.root == 0)
            continue;
        uint64_t rows = 0;
        if (entry.withoutRowid)
            rows = rebuild.CopyBySql(entry, report);
        else if (treeOf[e] >= 0)
            rows = rebuild.WriteRows(entry, source.survey.Trees()[size_t(treeOf[e])]);
        report.tables.push_back({entry.name, rows, treeOf[e]});
    }
    if (rebuild.Stopped()) return fail("the scan was stopped");
    if (!Exec(copy.get(), "COMMIT", &report.problem)) return fail("the copy cannot be written");
    // Rule W4: indexes once the rows are in, then views; no triggers.
    for (const char* type : {"index", "view"}) {
        for (const SchemaEntry& entry : source.schema) {
            std::string error;
            if (entry.type == type && !entry.sql.empty() && !rebuild.InCopy(entry.name) &&
                !DefinitionGuard(copy.get(), type).Make(entry.sql, &error))
                report.notes.push_back(std::string(type) + " " + entry.name + " is left out: " + error);
        }
    }
    if (sqlite3_close(copy.release()) != SQLITE_OK) return fail("the copy cannot be closed");
    report.made = true;
    return report;
}
