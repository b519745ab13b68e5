#include "CopyDefinitions.h"

#include "ColumnAffinity.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    return AsciiToLower(out);
}

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

std::string Text(sqlite3_stmt* st, int column) {
    const auto bytes = ColumnBytesView(st, column);
    return bytes ? std::string(*bytes) : std::string();
}

void BindText(sqlite3_stmt* st, int parameter, const std::string& text) {
    sqlite3_bind_text(st, parameter, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// --- rule D2 ------------------------------------------------------------------------------------

// The words that begin a column constraint, which a declared type kept as it is may not hold.
constexpr std::array<std::string_view, 12> kConstraintWords = {
    "constraint", "primary", "not",        "null",      "unique", "check",
    "default",    "collate", "references", "generated", "as",     "on"};

bool IsPlainType(std::string_view type) {
    size_t at = 0;
    bool word = false, bracket = false;
    while (at < type.size()) {
        const unsigned char c = static_cast<unsigned char>(type[at]);
        if (c == ' ') {
            ++at;
        } else if (!bracket && (std::isalpha(c) || c == '_')) {
            const size_t start = at;
            while (at < type.size() &&
                   (std::isalnum(static_cast<unsigned char>(type[at])) || type[at] == '_'))
                ++at;
            const std::string lower = Lower(type.substr(start, at - start));
            if (std::find(kConstraintWords.begin(), kConstraintWords.end(), lower) != kConstraintWords.end())
                return false;
            word = true;
        } else if (c == '(' && word && !bracket) {
            const size_t close = type.find(')', at);
            if (close == std::string_view::npos || close + 1 != type.size()) return false;
            const std::string_view numbers = type.substr(at + 1, close - at - 1);
            if (!std::all_of(numbers.begin(), numbers.end(), [](char n) {
                    return std::isdigit(static_cast<unsigned char>(n)) || n == ',' || n == '.' || n == '+' ||
                           n == '-' || n == ' ';
                }))
                return false;
            bracket = true;
            at = close + 1;
        } else {
            return false;
        }
    }
    return true;
}

std::string CopyType(const std::string& declared) {
    if (IsPlainType(declared)) return declared;
    switch (AffinityOfDeclaredType(declared)) {
        case ColumnAffinity::Integer:
            return "INT";
        case ColumnAffinity::Real:
            return "REAL";
        case ColumnAffinity::Numeric:
            return "NUMERIC";
        case ColumnAffinity::Text:
            return "TEXT";
        default:
            return "BLOB";
    }
}

// --- rule D3 ------------------------------------------------------------------------------------

bool IsNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::all_of(text.begin() + 2, text.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    size_t at = 0, digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++digits;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) ++digits;
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const size_t exponent = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        if (at == exponent) return false;
    }
    return at == text.size();
}

// A text literal: quotes around, every quote inside doubled.
bool IsTextLiteral(std::string_view text) {
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
    for (size_t at = 1; at + 1 < text.size(); ++at) {
        if (text[at] != '\'') continue;
        if (at + 2 >= text.size() || text[at + 1] != '\'') return false;
        ++at;
    }
    return true;
}

bool IsConstant(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return IsConstant(text.substr(1, text.size() - 2));
    const std::string lower = Lower(text);
    if (lower == "null" || lower == "true" || lower == "false") return true;
    if (lower.size() >= 3 && lower[0] == 'x' && IsTextLiteral(text.substr(1)))
        return lower.size() % 2 == 1 && std::all_of(lower.begin() + 2, lower.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c));
               });
    return IsNumber(text) || IsTextLiteral(text);
}

// --- rule D4 ------------------------------------------------------------------------------------

std::string CollateClause(const char* collation) {
    if (!collation) return {};
    const std::string lower = Lower(collation);
    if (lower == "nocase" || lower == "rtrim") return " COLLATE " + lower;
    return {};  // BINARY is every column's own; another is left out
}

// --- rule D1: what SQLite reads by a name -------------------------------------------------------

struct ObjectKind {
    std::string type;  // "table", "shadow", "view", "virtual"; empty: none
    bool withoutRowid = false;
    bool strict = false;
};

ObjectKind KindOf(sqlite3* original, const std::string& name) {
    ObjectKind kind;
    SqliteStmt st = PrepareStatement(
        original, "SELECT type, wr, strict FROM pragma_table_list(?1) WHERE schema = 'main'");
    if (!st) return kind;
    BindText(st.get(), 1, name);
    if (sqlite3_step(st.get()) != SQLITE_ROW) return kind;
    kind.type = Text(st.get(), 0);
    kind.withoutRowid = sqlite3_column_int(st.get(), 1) != 0;
    kind.strict = sqlite3_column_int(st.get(), 2) != 0;
    return kind;
}

// The key columns of the table's primary key index (a table WITHOUT ROWID, or a rowid table
// whose key is no INTEGER PRIMARY KEY), each quoted with its collation and direction; empty when
// it has none.
std::vector<std::string> PrimaryKeyIndexColumns(sqlite3* original, const std::string& table) {
    std::vector<std::string> columns;
    SqliteStmt list =
        PrepareStatement(original, "SELECT name FROM pragma_index_list(?1, 'main') WHERE origin = 'pk'");
    if (!list) return columns;
    BindText(list.get(), 1, table);
    if (sqlite3_step(list.get()) != SQLITE_ROW) return columns;
    const std::string index = Text(list.get(), 0);
    SqliteStmt info = PrepareStatement(original,
                                       "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1, 'main') "
                                       "WHERE key AND cid >= 0 ORDER BY seqno");
    if (!info) return columns;
    BindText(info.get(), 1, index);
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        columns.push_back(QuoteIdentifier(Text(info.get(), 0)) +
                          CollateClause(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2))) +
                          (sqlite3_column_int(info.get(), 1) ? " DESC" : ""));
    return columns;
}

// --- rule D7: the text of a virtual table's definition, as tokens --------------------------------

struct Token {
    size_t start = 0, end = 0;
    bool word = false;     // a bare word (keyword or name)
    bool comment = false;  // "--" to the line's end, or "/* */"
};

// The text's first `most` tokens; nullopt when a quote or comment is not closed.
std::optional<std::vector<Token>> Tokens(std::string_view sql, size_t most = SIZE_MAX) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < sql.size() && tokens.size() < most) {
        const unsigned char c = static_cast<unsigned char>(sql[at]);
        if (std::isspace(c)) {
            ++at;
            continue;
        }
        Token token{at, at + 1};
        if (sql.compare(at, 2, "--") == 0) {
            const size_t eol = sql.find('\n', at);
            token = {at, eol == std::string_view::npos ? sql.size() : eol, false, true};
        } else if (sql.compare(at, 2, "/*") == 0) {
            const size_t close = sql.find("*/", at + 2);
            if (close == std::string_view::npos) return std::nullopt;
            token = {at, close + 2, false, true};
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : char(c);
            size_t end = at + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string_view::npos) return std::nullopt;
                if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
                    end += 2;  // a doubled quote stands for itself
                    continue;
                }
                break;
            }
            token.end = end + 1;
        } else if (IsWordChar(c)) {
            while (token.end < sql.size() && IsWordChar(static_cast<unsigned char>(sql[token.end])))
                ++token.end;
            token.word = !std::isdigit(c);
        }
        tokens.push_back(token);
        at = token.end;
    }
    return tokens;
}

struct VirtualTableText {
    std::string module;
    std::vector<std::string> arguments;
};

// CREATE VIRTUAL TABLE [IF NOT EXISTS] [schema.]name USING module [(arguments)], nothing after;
// nullopt (with why) otherwise.
std::optional<VirtualTableText> ReadVirtualTableText(std::string_view sql, std::string* why) {
    const auto tokens = Tokens(sql);
    if (!tokens) {
        *why = "its definition does not read as SQL";
        return std::nullopt;
    }
    const std::vector<Token>& t = *tokens;
    size_t i = 0;
    auto text = [&](size_t k) {
        return k < t.size() ? sql.substr(t[k].start, t[k].end - t[k].start) : std::string_view();
    };
    auto keyword = [&](std::string_view word) {
        if (i < t.size() && t[i].word && Lower(text(i)) == word) return ++i, true;
        return false;
    };
    if (!keyword("create") || !keyword("virtual") || !keyword("table")) {
        *why = "it is no virtual table";
        return std::nullopt;
    }
    if (keyword("if") && (!keyword("not") || !keyword("exists"))) i = t.size();
    ++i;  // the name
    if (text(i) == ".") i += 2;
    VirtualTableText out;
    if (!keyword("using") || i >= t.size() || !t[i].word) {
        *why = "its definition does not read as a virtual table's";
        return std::nullopt;
    }
    out.module = Lower(text(i++));
    if (i < t.size() && text(i) == "(") {
        int depth = 0;
        size_t first = ++i;
        for (; i < t.size(); ++i) {
            const std::string_view token = text(i);
            if (t[i].comment || token == ";") {
                *why = "its arguments hold a comment or an end of statement";
                return std::nullopt;
            }
            if (depth == 0 && (token == "," || token == ")")) {
                out.arguments.emplace_back(
                    first < i ? sql.substr(t[first].start, t[i - 1].end - t[first].start) : "");
                first = i + 1;
                if (token == ")") break;
            } else if (token == "(") {
                ++depth;
            } else if (token == ")") {
                --depth;
            }
        }
        if (i >= t.size()) {
            *why = "its arguments are not closed";
            return std::nullopt;
        }
        ++i;
    }
    if (i != t.size()) {
        *why = "its definition goes on after it";
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<CopyTable> DeclaredTable(sqlite3* original, const std::string& name, std::string* why) {
    const ObjectKind kind = KindOf(original, name);
    if (kind.type != "table" && kind.type != "shadow") {
        *why = kind.type.empty() ? "SQLite reads no table of that name"
                                 : "SQLite reads its name as a " + kind.type;
        return std::nullopt;
    }
    CopyTable table;
    table.withoutRowid = kind.withoutRowid;
    SqliteStmt st = PrepareStatement(original,
                                     "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                     "FROM pragma_table_xinfo(?1, 'main') ORDER BY cid");
    if (!st) {
        *why = sqlite3_errmsg(original);
        return std::nullopt;
    }
    BindText(st.get(), 1, name);
    std::string columns;
    std::vector<std::pair<int, std::string>> keys;  // (position in the key, column)
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const std::string column = Text(st.get(), 0);
        const int hidden = sqlite3_column_int(st.get(), 5);
        const std::string type = Text(st.get(), 1);
        std::string declaration = QuoteIdentifier(column) + (type.empty() ? "" : " " + CopyType(type));
        // Rule D3.
        bool notNull = sqlite3_column_int(st.get(), 2) != 0;
        if (sqlite3_column_type(st.get(), 3) != SQLITE_NULL) {
            const std::string value = Text(st.get(), 3);
            if (IsConstant(value)) {
                declaration += " DEFAULT " + value;
            } else {
                notNull = false;
                table.notes.push_back("table " + name + ", column " + column +
                                      ": its default computes and is left out");
            }
        }
        if (notNull) declaration += " NOT NULL";
        // Rule D4.
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(original, "main", name.c_str(), column.c_str(), nullptr, &collation,
                                          nullptr, nullptr, nullptr) == SQLITE_OK)
            declaration += CollateClause(collation);
        // Rule D5.
        if (hidden == 2)
            table.notes.push_back("table " + name + ", column " + column +
                                  ": its values are computed and not kept");
        else if (kind.withoutRowid)
            table.readColumns.push_back(column);
        if (const int key = sqlite3_column_int(st.get(), 4); key > 0)
            keys.emplace_back(key, QuoteIdentifier(column));
        columns += (columns.empty() ? "" : ", ") + declaration;
    }
    if (columns.empty()) {
        *why = "SQLite lists no column of it";
        return std::nullopt;
    }
    std::vector<std::string> key = PrimaryKeyIndexColumns(original, name);
    if (key.empty()) {  // an INTEGER PRIMARY KEY, or none
        std::sort(keys.begin(), keys.end());
        for (auto& [position, column] : keys) key.push_back(std::move(column));
    }
    if (!key.empty()) {
        columns += ", PRIMARY KEY(";
        for (size_t k = 0; k < key.size(); ++k) columns += (k ? ", " : "") + key[k];
        columns += ")";
    }
    table.sql = "CREATE TABLE main." + QuoteIdentifier(name) + "(" + columns + ")" +
                (kind.withoutRowid ? " WITHOUT ROWID" : "") +
                (kind.strict ? (kind.withoutRowid ? ", STRICT" : " STRICT") : "");
    return table;
}

std::optional<std::string> DeclaredIndex(sqlite3* original, const SchemaEntry& index, std::string* why) {
    SqliteStmt list =
        PrepareStatement(original, "SELECT partial FROM pragma_index_list(?1, 'main') WHERE name = ?2");
    if (!list) {
        *why = sqlite3_errmsg(original);
        return std::nullopt;
    }
    BindText(list.get(), 1, index.table);
    BindText(list.get(), 2, index.name);
    if (sqlite3_step(list.get()) != SQLITE_ROW) {
        *why = "SQLite reads no index of that name on table " + index.table;
        return std::nullopt;
    }
    if (sqlite3_column_int(list.get(), 0) != 0) {
        *why = "it is partial: its condition computes";
        return std::nullopt;
    }
    SqliteStmt info = PrepareStatement(original,
                                       "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?1, 'main') "
                                       "WHERE key ORDER BY seqno");
    if (!info) {
        *why = sqlite3_errmsg(original);
        return std::nullopt;
    }
    BindText(info.get(), 1, index.name);
    std::string columns;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(info.get(), 0) < 0) {
            *why = "it is made on an expression";
            return std::nullopt;
        }
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(Text(info.get(), 1)) +
                   CollateClause(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 3))) +
                   (sqlite3_column_int(info.get(), 2) ? " DESC" : "");
    }
    if (columns.empty()) {
        *why = "SQLite lists no column of it";
        return std::nullopt;
    }
    return "CREATE INDEX main." + QuoteIdentifier(index.name) + " ON " + QuoteIdentifier(index.table) + "(" +
           columns + ")";
}

std::optional<std::string> DeclaredVirtualTable(const SchemaEntry& table, std::string* why) {
    const auto text = ReadVirtualTableText(table.sql, why);
    if (!text) return std::nullopt;
    constexpr std::array<std::string_view, 5> kModules = {"fts3", "fts4", "fts5", "rtree", "rtree_i32"};
    if (std::find(kModules.begin(), kModules.end(), text->module) == kModules.end()) {
        *why = "its module " + text->module + " is not one the copy makes";
        return std::nullopt;
    }
    std::string arguments;
    for (const std::string& argument : text->arguments) {
        const auto tokens = Tokens(argument);
        const std::string first =
            tokens && !tokens->empty() ? Lower(argument.substr(0, tokens->front().end)) : "";
        if (first == "compress" || first == "uncompress") {
            *why = "its option " + first + " calls a function";
            return std::nullopt;
        }
        arguments += (arguments.empty() ? "" : ", ") + argument;
    }
    return "CREATE VIRTUAL TABLE main." + QuoteIdentifier(table.name) + " USING " + text->module + "(" +
           arguments + ")";
}

bool DefinesVirtualTable(const SchemaEntry& table) {
    const auto tokens = Tokens(table.sql, 2);
    if (!tokens || tokens->size() < 2) return false;
    const std::string_view sql = table.sql;
    auto word = [&](size_t k) {
        return Lower(sql.substr((*tokens)[k].start, (*tokens)[k].end - (*tokens)[k].start));
    };
    return word(0) == "create" && word(1) == "virtual";
}
