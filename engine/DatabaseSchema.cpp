#include "DatabaseSchema.h"

#include "CopyDefinitions.h"
#include "SqlHelpers.h"
#include "SqlTokens.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A table whose definition ends in WITHOUT ROWID keeps its rows in an index b-tree.
bool DefinedWithoutRowid(const std::string& sql) {
    const std::string upper = Upper(sql);
    const size_t close = upper.rfind(')');
    if (close == std::string::npos) return false;
    const size_t without = upper.find("WITHOUT", close);
    return without != std::string::npos && upper.find("ROWID", without) != std::string::npos;
}

// The columns that each table's records hold (a stored generated column too, a virtual one
// not: pragma table_xinfo's hidden 2, which SQLite computes), and its INTEGER PRIMARY KEY: the
// one key column declared exactly INTEGER of a rowid table (SQLite's rule for a rowid alias).
// Only of the names SQLite reads as tables.
void ReadColumns(sqlite3* db, std::vector<SchemaEntry>& schema) {
    constexpr int kComputed = 2;
    SqliteStmt st = PrepareStatement(
        db, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?1, 'main') WHERE hidden <> 1");
    if (!st) return;
    for (SchemaEntry& entry : schema) {
        if (entry.type != "table" || !ReadsAsTable(db, entry.name)) continue;  // a view holds no records
        sqlite3_reset(st.get());
        sqlite3_bind_text(st.get(), 1, entry.name.c_str(), int(entry.name.size()), SQLITE_TRANSIENT);
        int keyColumns = 0, alias = -1;
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            if (sqlite3_column_int(st.get(), 3) == kComputed) {
                entry.computedColumns.push_back(ColumnString(st.get(), 0));
                continue;
            }
            if (sqlite3_column_int64(st.get(), 2) > 0) {
                ++keyColumns;
                if (Upper(ColumnString(st.get(), 1)) == "INTEGER") alias = int(entry.columns.size());
            }
            entry.columns.push_back(ColumnString(st.get(), 0));
        }
        entry.rowidAlias = keyColumns == 1 && !entry.withoutRowid ? alias : -1;
    }
}

// Whether an index's definition lists only some rows (CREATE INDEX ... WHERE): a text that
// cannot be read counts as one.
bool PartialIndex(const SchemaEntry& entry) {
    if (entry.sql.empty()) return false;  // SQLite's own index of a UNIQUE or PRIMARY KEY constraint
    const auto tokens = Tokens(entry.sql);
    if (!tokens) return true;
    return std::any_of(tokens->begin(), tokens->end(), [&](const Token& token) {
        return token.word && NameKey(TokenText(entry.sql, token)) == "where";
    });
}

}  // namespace

std::vector<SchemaEntry> ReadSchemaEntries(sqlite3* db) {
    std::vector<SchemaEntry> schema;
    SqliteStmt st = PrepareStatement(db, "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master ORDER BY rowid");
    if (!st) return schema;
    // A definition longer than the connection takes as a statement is none SQLite read: its
    // text is not kept either.
    const int longest = sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1);
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        SchemaEntry entry;
        entry.type = ColumnString(st.get(), 0);
        entry.name = ColumnString(st.get(), 1);
        entry.table = ColumnString(st.get(), 2);
        const int64_t root = sqlite3_column_type(st.get(), 3) == SQLITE_INTEGER ? sqlite3_column_int64(st.get(), 3) : 0;
        entry.root = root > 0 && root <= INT32_MAX ? static_cast<uint32_t>(root) : 0;
        if (sqlite3_column_bytes(st.get(), 4) <= longest) entry.sql = ColumnString(st.get(), 4);
        entry.withoutRowid = entry.type == "table" && DefinedWithoutRowid(entry.sql);
        schema.push_back(std::move(entry));
    }
    ReadColumns(db, schema);
    return schema;
}

std::vector<SurveyTree> SurveyTreesOf(const std::vector<SchemaEntry>& schema, std::vector<int32_t>* entryOf) {
    std::vector<SurveyTree> trees;
    std::vector<const SchemaEntry*> entries{nullptr};  // of each tree
    // The schema table: type, name, tbl_name, rootpage, sql.
    trees.push_back({"sqlite_master", 1, false, 5, -1});
    if (entryOf) entryOf->assign(1, -1);
    for (size_t i = 0; i < schema.size(); ++i) {
        const SchemaEntry& entry = schema[i];
        if (entry.root == 0 || (entry.type != "table" && entry.type != "index")) continue;
        trees.push_back({entry.name, entry.root, entry.type == "index" || entry.withoutRowid,
                         static_cast<uint32_t>(entry.columns.size()), entry.rowidAlias});
        entries.push_back(&entry);
        if (entryOf) entryOf->push_back(static_cast<int32_t>(i));
    }
    // An index that lists every row of its table holds one entry per row (rule S13).
    std::unordered_map<std::string, int32_t> tables;
    for (size_t t = 1; t < trees.size(); ++t)
        if (entries[t]->type == "table") tables.try_emplace(NameKey(trees[t].name), int32_t(t));
    for (size_t t = 1; t < trees.size(); ++t) {
        if (entries[t]->type != "index" || PartialIndex(*entries[t])) continue;
        const auto table = tables.find(NameKey(entries[t]->table));
        if (table != tables.end()) trees[t].entriesOf = table->second;
    }
    return trees;
}
