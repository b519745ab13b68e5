#include "CopyDefinitions.h"

#include "ColumnAffinity.h"
#include "SqlHelpers.h"
#include "SqlTokens.h"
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

// SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the caller's string need not
// outlive the call.
void BindText(sqlite3_stmt* st, int parameter, const std::string& text) {
    sqlite3_bind_text(st, parameter, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

// One use of a statement prepared once, its parameter bound to `text`; reset when the use ends.
class StatementUse {
public:
    // A statement that could not be prepared is null here; nothing is bound, and the caller finds
    // out by testing the object as a bool before it steps.
    StatementUse(const SqliteStmt& statement, const std::string& text) : m_st(statement.get()) {
        if (m_st) BindText(m_st, 1, text);
    }
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the next use
    // depends on this, also when the caller returns in the middle of the rows.
    ~StatementUse() {
        if (m_st) sqlite3_reset(m_st);
    }
    // A copy would reset the statement at its own end, while the first object may still be
    // stepping through the rows.
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return m_st; }
    explicit operator bool() const { return m_st != nullptr; }

private:
    sqlite3_stmt* m_st;
};

// --- rule D2 ------------------------------------------------------------------------------------

// The words that begin a column constraint, which a declared type kept as it is may not hold.
constexpr std::array<std::string_view, 12> kConstraintWords = {
    "constraint", "primary", "not",        "null",      "unique", "check",
    "default",    "collate", "references", "generated", "as",     "on"};

// The type goes unquoted into the CREATE TABLE text, so it is kept only as words of letters,
// digits and underscores, with one bracket of numbers at the very end. "DOUBLE PRECISION" and
// "DECIMAL(10,2)" pass; "INT DEFAULT 5" stops at the constraint word, and a quote or a comma
// outside the bracket stops the scan at once.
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
            // Inside a type such a word would be read by SQLite as the start of a constraint and
            // change what the column means.
            if (std::find(kConstraintWords.begin(), kConstraintWords.end(), lower) != kConstraintWords.end())
                return false;
            word = true;
        } else if (c == '(' && word && !bracket) {
            // The first closing bracket must be the last character, so neither a nested bracket
            // nor text after it gets through.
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

// A type that cannot be written as it stands is replaced by a simple name of the same affinity, so
// that the copy converts the column's values by the same rules.
std::string CopyType(const std::string& declared) {
    if (IsPlainType(declared)) return declared;
    switch (AffinityOfDeclaredType(declared)) {
        case ColumnAffinity::Integer:
            // INT rather than INTEGER: both have integer affinity, but a single-column primary key
            // declared exactly INTEGER becomes another name for the rowid, which the replaced type
            // did not ask for.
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
    // One sign is passed over; a second one fails below, since it is no digit.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    // The size test asks for at least one digit after the prefix: "0x" alone falls through to the
    // decimal rules and fails there at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return std::all_of(text.begin() + 2, text.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // `digits` counts both sides of the point, so "5." and ".5" are numbers while "." is not.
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
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (at == exponent) return false;
    }
    // Whatever is left over makes it no number, so "1+2" fails here with `at` on the plus sign.
    return at == text.size();
}

// A text literal: quotes around, every quote inside doubled.
bool IsTextLiteral(std::string_view text) {
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'') return false;
    for (size_t at = 1; at + 1 < text.size(); ++at) {
        if (text[at] != '\'') continue;
        // A quote inside must be followed by its double, and that double may not be the closing
        // quote. In 'it''s' the pair is stepped over together; in 'a'' the quote at index 2 has
        // just the closing one after it, which would leave the literal open, so it is refused.
        if (at + 2 >= text.size() || text[at + 1] != '\'') return false;
        ++at;
    }
    return true;
}

// Accepts a number, a text or blob literal, NULL, TRUE or FALSE, with spaces and brackets around
// it. Anything else, such as CURRENT_TIMESTAMP or a function call, counts as computing, and Table
// leaves that default out.
bool IsConstant(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Brackets are peeled by recursion, so "((5))" ends as "5". The outer two need not belong
    // together: "(1)+(2)" becomes "1)+(2", which no test below accepts.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return IsConstant(text.substr(1, text.size() - 2));
    const std::string lower = Lower(text);
    if (lower == "null" || lower == "true" || lower == "false") return true;
    // A blob literal is an x, two quotes and two hex digits for each byte, hence an odd length:
    // x'0A' has 5 characters, x'' has 3. The tests of the digits skip the first two characters and
    // the last.
    if (lower.size() >= 3 && lower[0] == 'x' && IsTextLiteral(text.substr(1)))
        return lower.size() % 2 == 1 && std::all_of(lower.begin() + 2, lower.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c));
               });
    return IsNumber(text) || IsTextLiteral(text);
}

// --- rule D8 ------------------------------------------------------------------------------------

// The most bytes that a column's constant default (its text as SQLite lists it; none: NULL) can
// take in a record: its value and its serial type. A number stays a number of 8 bytes at the
// most unless the column's affinity makes it text.
uint64_t DefaultRecordBytes(const std::optional<std::string>& value, ColumnAffinity affinity) {
    // A serial type is a varint, which takes at most 9 bytes in SQLite's record format.
    constexpr uint64_t kSerialType = 9;
    // NULL has no value bytes, just a serial type of one byte.
    if (!value) return 1;
    std::string_view text = *value;
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The same 9 serves here as a sum: a value of at most 8 bytes and the single byte that a
    // number's serial type takes.
    if (IsNumber(text) && affinity != ColumnAffinity::Text) return kSerialType;
    // Doubling leaves room for UTF-16, which needs at most twice the bytes of UTF-8. The quotes
    // are counted too, so 'abc' gives 2 * 5 + 9 = 19, on the high side as a worst case should be.
    return 2 * text.size() + kSerialType;
}

// --- rule D4 ------------------------------------------------------------------------------------

std::string CollateClause(const char* collation) {
    if (!collation) return {};
    const std::string lower = Lower(collation);
    // These two are built into SQLite. A collation an application registers itself may be unknown
    // to the connection that makes the copy, and the CREATE would then fail. The leading space
    // lets callers append the clause directly.
    if (lower == "nocase" || lower == "rtrim") return " COLLATE " + lower;
    return {};  // BINARY is every column's own; another is left out
}

// --- rule D7: the text of a virtual table's definition, as tokens --------------------------------

struct VirtualTableText {
    // In lower case, ready to be compared with the list of modules.
    std::string module;
    // Each argument's text as written, from its first token to its last, without the commas
    // between arguments.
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
    // Past the last token this gives an empty view, so comparisons with a fixed token simply fail
    // there and need no bounds check.
    auto text = [&](size_t k) {
        return k < t.size() ? sql.substr(t[k].start, t[k].end - t[k].start) : std::string_view();
    };
    // Moves on past the word when it matches and stays where it is otherwise, which lets optional
    // words be tried in turn.
    auto keyword = [&](std::string_view word) {
        if (i < t.size() && t[i].word && Lower(text(i)) == word) return ++i, true;
        return false;
    };
    if (!keyword("create") || !keyword("virtual") || !keyword("table")) {
        *why = "it is no virtual table";
        return std::nullopt;
    }
    // IF without NOT EXISTS sends the index to the end, so that the test for USING below fails and
    // gives the reason.
    if (keyword("if") && (!keyword("not") || !keyword("exists"))) i = t.size();
    ++i;  // the name
    // The index stands just after the first name. If a point is there, that name was the schema:
    // in "main.t USING" the step of 2 passes the point and "t" and lands on USING.
    if (text(i) == ".") i += 2;
    VirtualTableText out;
    if (!keyword("using") || i >= t.size() || !t[i].word) {
        *why = "its definition does not read as a virtual table's";
        return std::nullopt;
    }
    out.module = Lower(text(i++));
    if (i < t.size() && text(i) == "(") {
        int depth = 0;
        // `first` is the token at which the current argument begins.
        size_t first = ++i;
        for (; i < t.size(); ++i) {
            const std::string_view token = text(i);
            if (t[i].comment || token == ";") {
                *why = "its arguments hold a comment or an end of statement";
                return std::nullopt;
            }
            // Commas inside a nested bracket belong to the argument, so only those at depth 0
            // split. A closing bracket at depth 0 ends the list, which also keeps `depth` from
            // going below zero.
            if (depth == 0 && (token == "," || token == ")")) {
                // With no token between two separators the argument is empty; "()" therefore gives
                // one empty argument, not none.
                out.arguments.emplace_back(
                    first < i ? sql.substr(t[first].start, t[i - 1].end - t[first].start) : "");
                first = i + 1;
                // Leaves the index on the closing bracket; reaching the end of the tokens instead
                // means that the list was never closed.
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

// --- rule D1: what an entry's definition names -------------------------------------------------

// The words of a definition that SQLite looks at first; comments, which SQLite passes over,
// are left out.
constexpr size_t kLeadingTokens = 64;

// kOther covers tables, indexes and triggers as well as text that cannot be read.
enum class Defines { kOther, kView, kVirtualTable };

// What the definition makes, and the name it gives: CREATE [TEMP|TEMPORARY] VIEW|VIRTUAL TABLE
// [IF NOT EXISTS] [schema.]name.
std::pair<Defines, std::string> DefinedObject(std::string_view sql) {
    const auto tokens = Tokens(sql, kLeadingTokens);
    if (!tokens) return {Defines::kOther, {}};
    std::vector<std::string_view> words;
    for (const Token& token : *tokens)
        if (!token.comment) words.push_back(TokenText(sql, token));
    size_t i = 0;
    auto keyword = [&](std::string_view word) {
        if (i < words.size() && Lower(words[i]) == word) return ++i, true;
        return false;
    };
    if (!keyword("create")) return {Defines::kOther, {}};
    // TEMP and TEMPORARY are both optional, so a miss on either is no failure.
    if (!keyword("temp")) keyword("temporary");
    Defines kind = Defines::kOther;
    if (keyword("view"))
        kind = Defines::kView;
    else if (keyword("virtual") && keyword("table"))
        kind = Defines::kVirtualTable;
    else
        return {Defines::kOther, {}};
    // Kept so that the name can be read again from here when IF turns out not to open IF NOT
    // EXISTS.
    const size_t name = i;
    if (keyword("if") && !(keyword("not") && keyword("exists"))) i = name;  // a name "if"
    // A schema is skipped only when a further word follows the point.
    if (i + 2 < words.size() && words[i + 1] == ".") i += 2;
    // The name is empty when the definition ends before giving one.
    return {kind, i < words.size() ? Unquoted(words[i]) : std::string()};
}

// Whether a table's definition names STRICT among its options, after its columns' bracket.
bool DeclaresStrict(std::string_view sql) {
    // Example: in "CREATE TABLE t(a DECIMAL(10,2)) STRICT" the depth goes 1, 2, 1, 0, and words
    // are compared only from there on, so a column named strict does not count.
    const auto tokens = Tokens(sql);
    if (!tokens) return false;
    int depth = 0;
    bool closed = false;
    for (const Token& token : *tokens) {
        const std::string_view text = TokenText(sql, token);
        if (closed) {
            if (token.word && Lower(text) == "strict") return true;
        } else if (text == "(") {
            ++depth;
        } else if (text == ")" && --depth == 0) {
            closed = true;
        }
    }
    return false;
}

}  // namespace

// SQLite compares names without regard to ASCII case, so the name sets and the cache of index
// lists are keyed by this form.
std::string NameKey(std::string_view name) { return Lower(name); }

CopyDefinitions::CopyDefinitions(sqlite3* original, const std::vector<SchemaEntry>& schema)
    : m_original(original),
      m_tableInfo(PrepareStatement(original, "SELECT name, type, \"notnull\", dflt_value, pk, hidden "
                                             "FROM pragma_table_xinfo(?1, 'main') ORDER BY cid")),
      m_indexList(PrepareStatement(original, "SELECT name, origin, partial FROM pragma_index_list(?1, 'main')")),
      m_indexInfo(PrepareStatement(
          original, "SELECT cid, name, \"desc\", coll, key FROM pragma_index_xinfo(?1, 'main') ORDER BY seqno")) {
    for (const SchemaEntry& entry : schema) {
        const auto [defines, name] = DefinedObject(entry.sql);
        if (defines == Defines::kOther) continue;
        auto& names = defines == Defines::kView ? m_views : m_virtualTables;
        // In a damaged schema the entry's name and the name in its SQL may differ. Both are kept,
        // so that ReadsByName puts its second question for either one.
        names.insert(NameKey(entry.name));
        names.insert(NameKey(name));
    }
}

// A name SQLite reads as a table or a virtual table has column metadata (a view has none); a
// statement prepared with SQLITE_PREPARE_NO_VTAB finds no virtual table, and finds it before
// connecting the table to its module. So each entry's text is read as SQLite read it: an entry
// SQLite passed over names nothing. Only a name that some definition gives a virtual table can
// be one; no other is asked.
CopyDefinitions::Reads CopyDefinitions::ReadsByName(const std::string& name) const {
    // The answer must come first: the failed prepare below is read as a virtual table, and a name
    // SQLite does not know would fail there just the same.
    if (!ReadsAsTable(m_original, name)) return Reads::kNothing;
    if (!m_virtualTables.count(NameKey(name))) return Reads::kTable;
    const std::string sql = "SELECT 1 FROM main." + QuoteIdentifier(name);
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(m_original, sql.c_str(), int(sql.size()), SQLITE_PREPARE_NO_VTAB, &raw, nullptr);
    // The statement is never stepped, as its result code is all that matters; finalizing a null
    // pointer after a failure does nothing.
    sqlite3_finalize(raw);
    return rc == SQLITE_OK ? Reads::kTable : Reads::kVirtualTable;
}

bool CopyDefinitions::ReadsVirtualTable(const std::string& name) const { return ReadsByName(name) == Reads::kVirtualTable; }

const CopyDefinitions::IndexList& CopyDefinitions::IndexesOf(const std::string& table) {
    // The entry is made before SQLite is asked, so a table with no indexes, or one whose query
    // could not run, is remembered as an empty list and not asked again.
    auto [it, added] = m_indexLists.try_emplace(NameKey(table));
    if (!added) return it->second;
    const StatementUse st(m_indexList, table);
    if (!st) return it->second;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const std::string index = ColumnString(st.get(), 0);
        // Origin "pk" marks the index that stands for the PRIMARY KEY. An INTEGER PRIMARY KEY has
        // no such index, and `primaryKey` then stays empty.
        if (ColumnString(st.get(), 1) == "pk") it->second.primaryKey = index;
        it->second.isPartial.emplace(index, sqlite3_column_int(st.get(), 2) != 0);
    }
    return it->second;
}

// The key columns of the table's primary key index (a table WITHOUT ROWID, or a rowid table
// whose key is no INTEGER PRIMARY KEY), each quoted with its collation and direction, and
// whether the index holds the rowid beside them (a table WITHOUT ROWID has none).
CopyDefinitions::PrimaryKey CopyDefinitions::PrimaryKeyOf(const IndexList& indexes) {
    PrimaryKey key;
    if (indexes.primaryKey.empty()) return key;
    const StatementUse info(m_indexInfo, indexes.primaryKey);
    if (!info) return key;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        // A negative column number is the rowid here, since SQLite allows no expressions in a
        // primary key.
        if (sqlite3_column_int(info.get(), 0) < 0) {
            // Table takes the absence of this row as the sign of a table WITHOUT ROWID.
            key.holdsRowid = true;
        } else if (sqlite3_column_int(info.get(), 4) != 0) {
            // Rows with key 0 are passed over: the primary key index of a table WITHOUT ROWID also
            // lists the columns outside the key.
            key.columns.push_back(QuoteIdentifier(ColumnString(info.get(), 1)) +
                                  CollateClause(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 3))) +
                                  (sqlite3_column_int(info.get(), 2) ? " DESC" : ""));
        }
    }
    return key;
}

// Settles how SQLite reads the name, then the kind of key from the index list, then goes through
// the columns once, building the declarations and the worst-case sizes of their defaults together.
// Computed parts that are dropped are told in `notes` and do not refuse the table.
std::optional<CopyTable> CopyDefinitions::Table(const SchemaEntry& entry, std::string* why) {
    const std::string& name = entry.name;
    // Rule D1: SQLite reads a table by the name, not a view and not a virtual table.
    switch (ReadsByName(name)) {
        case Reads::kNothing:
            *why = m_views.count(NameKey(name)) ? "SQLite reads its name as a view" : "SQLite reads no table of that name";
            return std::nullopt;
        case Reads::kVirtualTable: *why = "its name is a virtual table's"; return std::nullopt;
        case Reads::kTable: break;
    }
    const IndexList& indexes = IndexesOf(name);
    const PrimaryKey primaryKey = PrimaryKeyOf(indexes);
    // With "a TEXT PRIMARY KEY" in an ordinary table, the key's index lists a and the rowid, so
    // this is false. An INTEGER PRIMARY KEY or no key leaves the columns empty, which is false as
    // well.
    const bool withoutRowid = !primaryKey.columns.empty() && !primaryKey.holdsRowid;
    CopyTable table;
    table.withoutRowid = withoutRowid;
    if (withoutRowid) table.primaryKeyIndex = indexes.primaryKey;
    const StatementUse st(m_tableInfo, name);
    if (!st) {
        *why = sqlite3_errmsg(m_original);
        return std::nullopt;
    }
    std::string columns;
    std::vector<std::pair<int, std::string>> keys;  // (position in the key, column)
    std::vector<uint64_t> storedDefaults;            // rule D8, of the stored columns in order
    uint64_t computedDefaults = 0;                   // of the computed ones, never stored
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        const std::string column = ColumnString(st.get(), 0);
        const int hidden = sqlite3_column_int(st.get(), 5);
        const std::string type = ColumnString(st.get(), 1);
        std::string declaration = QuoteIdentifier(column) + (type.empty() ? "" : " " + CopyType(type));
        // Rule D3.
        bool notNull = sqlite3_column_int(st.get(), 2) != 0;
        // The default that really goes into the copy; it stays empty for one left out, which is
        // then counted as NULL.
        std::optional<std::string> kept;
        if (sqlite3_column_type(st.get(), 3) != SQLITE_NULL) {
            const std::string value = ColumnString(st.get(), 3);
            if (IsConstant(value)) {
                declaration += " DEFAULT " + value;
                kept = value;
            } else {
                // NOT NULL goes with the default: without one, the copy would refuse a row that
                // brings no value for the column.
                notNull = false;
                table.notes.push_back("table " + name + ", column " + column +
                                      ": its default computes and is left out");
            }
        }
        if (notNull) declaration += " NOT NULL";
        // Rule D4.
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(m_original, "main", name.c_str(), column.c_str(), nullptr, &collation,
                                          nullptr, nullptr, nullptr) == SQLITE_OK)
            declaration += CollateClause(collation);
        // Rule D5.
        if (hidden == 2) {
            table.notes.push_back("table " + name + ", column " + column +
                                  ": its values are computed and not kept");
            // The column is still declared, as an ordinary one, so its default counts for every
            // row, however many columns the record holds.
            computedDefaults += DefaultRecordBytes(kept, AffinityOfDeclaredType(type));
        } else {
            storedDefaults.push_back(DefaultRecordBytes(kept, AffinityOfDeclaredType(type)));
            if (withoutRowid) table.readColumns.push_back(column);
        }
        // `pk` is the column's place in the key counted from 1, and 0 for a column outside it.
        if (const int key = sqlite3_column_int(st.get(), 4); key > 0)
            keys.emplace_back(key, QuoteIdentifier(column));
        columns += (columns.empty() ? "" : ", ") + declaration;
    }
    if (columns.empty()) {
        *why = "SQLite lists no column of it";
        return std::nullopt;
    }
    // Entry n is what the defaults take for a record that holds just its first n stored columns;
    // the last entry is for a full record and has the computed columns alone. With stored defaults
    // of 9, 1 and 19 bytes and 1 for computed columns, the sums from the back give 30, 21, 20, 1.
    table.absentBytes.assign(storedDefaults.size() + 1, computedDefaults);
    for (size_t c = storedDefaults.size(); c-- > 0;) table.absentBytes[c] = table.absentBytes[c + 1] + storedDefaults[c];
    // The index's columns are preferred, because they carry the key's collations and directions,
    // which the column list does not.
    std::vector<std::string> key = primaryKey.columns;
    if (key.empty()) {  // an INTEGER PRIMARY KEY, or none
        // Columns arrive in table order, not key order: for PRIMARY KEY(b, a) the pairs are (2, a)
        // and (1, b), and sorting puts b first.
        std::sort(keys.begin(), keys.end());
        for (auto& [position, column] : keys) key.push_back(std::move(column));
    }
    if (!key.empty()) {
        columns += ", PRIMARY KEY(";
        for (size_t k = 0; k < key.size(); ++k) columns += (k ? ", " : "") + key[k];
        columns += ")";
    }
    table.sql = "CREATE TABLE main." + QuoteIdentifier(name) + "(" + columns + ")" +
                (withoutRowid ? " WITHOUT ROWID" : "") +
                (DeclaresStrict(entry.sql) ? (withoutRowid ? ", STRICT" : " STRICT") : "");
    return table;
}

// The index must be one that SQLite lists for the table the entry names; its columns are then
// taken from SQLite, not from the entry's SQL.
std::optional<std::string> CopyDefinitions::Index(const SchemaEntry& index, std::string* why) {
    const IndexList& indexes = IndexesOf(index.table);
    const auto listed = indexes.isPartial.find(index.name);
    if (listed == indexes.isPartial.end()) {
        *why = "SQLite reads no index of that name on table " + index.table;
        return std::nullopt;
    }
    if (listed->second) {
        *why = "it is partial: its condition computes";
        return std::nullopt;
    }
    const StatementUse info(m_indexInfo, index.name);
    if (!info) {
        *why = sqlite3_errmsg(m_original);
        return std::nullopt;
    }
    std::string columns;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        // This test has to come before the next: the rowid's row has a negative column number too
        // and would otherwise be taken for an expression.
        if (sqlite3_column_int(info.get(), 4) == 0) continue;  // the rowid beside the key
        if (sqlite3_column_int(info.get(), 0) < 0) {
            *why = "it is made on an expression";
            return std::nullopt;
        }
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(ColumnString(info.get(), 1)) +
                   CollateClause(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 3))) +
                   (sqlite3_column_int(info.get(), 2) ? " DESC" : "");
    }
    if (columns.empty()) {
        *why = "SQLite lists no column of it";
        return std::nullopt;
    }
    // In CREATE INDEX the schema goes before the index name, and the table after ON takes none.
    // UNIQUE is not carried over, so rows with equal keys do not stop the index from being made.
    return "CREATE INDEX main." + QuoteIdentifier(index.name) + " ON " + QuoteIdentifier(index.table) + "(" +
           columns + ")";
}

// The new statement takes its name from the schema entry and its module and arguments from the
// text, so a schema or IF NOT EXISTS written there is dropped.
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
        // An argument begins at its first token, so cutting at that token's end gives the option's
        // name, if it is an option. An empty argument gives an empty name and passes.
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
    // Two tokens decide it, so the answer does not say that the name, module or arguments can be
    // read; DeclaredVirtualTable finds that out.
    const auto tokens = Tokens(table.sql, 2);
    if (!tokens || tokens->size() < 2) return false;
    const std::string_view sql = table.sql;
    auto word = [&](size_t k) {
        return Lower(sql.substr((*tokens)[k].start, (*tokens)[k].end - (*tokens)[k].start));
    };
    return word(0) == "create" && word(1) == "virtual";
}

std::optional<std::string> ViewOrVirtualTableName(std::string_view sql) {
    auto [defines, name] = DefinedObject(sql);
    if (defines == Defines::kOther) return std::nullopt;
    // A structured binding is not moved from on return by itself, hence the explicit move. The
    // name may be empty if the definition ends early, which differs from nullopt for other kinds
    // of object.
    return std::move(name);
}
