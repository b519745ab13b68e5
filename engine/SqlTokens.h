// SqlTokens: SQL text read as SQLite's tokenizer splits it, far enough to find the names in it:
// words, quoted names and literals, comments, and single characters. For texts of a database's
// schema (outside input) and the engine's own queries; nothing is run. Free functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Token {
    size_t start = 0, end = 0;
    bool word = false;     // a bare word (keyword or name)
    bool comment = false;  // "--" to the line's end, or "/* */"
};

// The text's first `most` tokens; nullopt when a quote is not closed (a comment not closed runs
// to the text's end, as SQLite reads it).
std::optional<std::vector<Token>> Tokens(std::string_view sql, size_t most = SIZE_MAX);

std::string_view TokenText(std::string_view sql, const Token& token);

// A name as SQLite reads it from its token: quotes ("", '', ``) taken off with each doubled
// quote inside halved, or the brackets of [name].
std::string Unquoted(std::string_view token);
