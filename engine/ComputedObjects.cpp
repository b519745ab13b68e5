/*
 * The constructor sorts the schema entries into views, virtual tables and tables with computed
 * columns, and files a description of each under its normalized name. Queries are then matched
 * token by token against that map, so nothing is looked up in the database again.
 */
#include "ComputedObjects.h"

#include "CopyDefinitions.h"
#include "SqlHelpers.h"
#include "SqlTokens.h"

ComputedObjects::ComputedObjects(const std::vector<SchemaEntry>& schema) {
    for (const SchemaEntry& entry : schema) {
        if (IsSqliteOwnTable(entry.name) || (entry.type != "table" && entry.type != "view")) continue;
        // A definition names the object it makes itself; SQLite may know it by that name.
        const auto defined = ViewOrVirtualTableName(entry.sql);
        // A table entry of no b-tree is a virtual table (or a view) whatever its text says.
        const bool virtualTable =
            DefinesVirtualTable(entry) || (entry.type == "table" && entry.root == 0 && !defined);
        // Stays empty for an ordinary table, which is then listed only if it has computed columns.
        std::string what;
        if (virtualTable)
            what = "virtual table";
        else if (entry.type == "view" || defined)
            what = "view";
        if (!what.empty()) {
            m_objects.try_emplace(NameKey(entry.name), "the " + what + " " + entry.name);
            // Both names are filed, as the entry's name and the one in its definition can differ;
            // the first description stored under a key stays.
            if (defined) m_objects.try_emplace(NameKey(*defined), "the " + what + " " + *defined);
        } else if (!entry.computedColumns.empty()) {
            m_objects.try_emplace(NameKey(entry.name), "the table " + entry.name + ", whose column " +
                                                           entry.computedColumns.front() + " SQLite computes,");
        }
    }
}

std::optional<std::string> ComputedObjects::Named(std::string_view name) const {
    const auto it = m_objects.find(NameKey(name));
    if (it == m_objects.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ComputedObjects::NamedIn(std::string_view sql) const {
    if (m_objects.empty()) return std::nullopt;
    const auto tokens = Tokens(sql);
    // A text that cannot be split into tokens gives the same answer as one that names no such
    // object.
    if (!tokens) return std::nullopt;
    for (const Token& token : *tokens) {
        const std::string_view text = TokenText(sql, token);
        // Skips comments, text literals and single-character symbols; a quoted name has at least
        // its two quotes.
        if (token.comment || text.empty() || text.front() == '\'' || (!token.word && text.size() < 2)) continue;
        // The match is by name alone, so a column or alias spelled like a view counts too.
        if (auto what = Named(Unquoted(text))) return what;
    }
    return std::nullopt;
}
