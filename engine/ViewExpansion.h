// ViewExpansion: how large the views of a schema grow when SQLite expands them, told from the
// text of their definitions before any query names them. SQLite copies the query of a view (and
// of a common table expression) for every reference to it, all before its first call out of the
// preparation, so that views that each name the one before twice grow as 2^depth and nothing
// can end the copying. Plain function; any thread.
//
// Rules:
//   V1 a definition is a view's when its text reads CREATE [TEMP|TEMPORARY] VIEW [IF NOT EXISTS]
//      [schema.]name [(columns)] AS query, whatever the entry's type says; names compare without
//      regard to ASCII case, quoted ("", ``, []) or not.
//   V2 the cost of a view, or of a common table expression (WITH name [(columns)] AS [NOT]
//      [MATERIALIZED] (query), ...), is the number of its own tokens (comments and blanks are
//      none; a common table expression's query belongs to it, not to the query around it; a "*"
//      that stands for columns counts as kWildcardTokens, the most columns SQLite gives it) plus,
//      for each of its tokens that names a view or a common table expression of the same text
//      (and is not followed by "."), the cost of what it names.
//   V3 a name that leads back to what is being costed (a recursive common table expression, a
//      view that names itself) costs nothing more; costs saturate at kSaturated.
//   V4 the measure may count more than SQLite copies (a column named like a view counts as the
//      view) and never less, so a schema it passes costs SQLite no more than that to prepare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ViewExpansion {
    std::string view;     // the costliest view; empty when the definitions hold none
    uint64_t tokens = 0;  // its cost (rule V2)
};

inline constexpr uint64_t kSaturated = uint64_t(1) << 62;
inline constexpr uint64_t kWildcardTokens = 2000;

// The costliest of the views the definitions (any schema entries' texts) make.
ViewExpansion CostliestView(const std::vector<std::string>& definitions);
