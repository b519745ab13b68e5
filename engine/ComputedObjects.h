// ComputedObjects: the objects of a database whose rows SQLite would compute when a query reads
// them, rather than read what a table stores: its views, its virtual tables, and its tables with
// generated columns their records do not hold (VIRTUAL). Decided from the schema as SQLite lists
// it (the entries' types and definitions, pragma table_xinfo's hidden column), without preparing
// or running anything. A query names one when a name in its text (a bare word or a quoted name;
// not a text literal) is one. Plain values, built once per database; any thread.
#pragma once

#include "DatabaseSchema.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ComputedObjects {
public:
    explicit ComputedObjects(const std::vector<SchemaEntry>& schema);

    bool Empty() const { return m_objects.empty(); }
    // What the first such object that the text names is, for the log ("the view message", ...);
    // nullopt when it names none.
    std::optional<std::string> NamedIn(std::string_view sql) const;
    // The same for the name of one object.
    std::optional<std::string> Named(std::string_view name) const;

private:
    std::unordered_map<std::string, std::string> m_objects;  // by NameKey: what it is
};
