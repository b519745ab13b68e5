/*
 * Splits SQL text into tokens that are only offsets into it, so the text must outlive their use
 * with TokenText. Spaces are dropped and comments kept as flagged tokens. A quoted token keeps its
 * quotes until Unquoted removes them.
 */
#include "SqlTokens.h"

#include <cctype>

namespace {

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace

// Reading stops once `most` tokens are found, so an unclosed quote after them goes unnoticed.
std::optional<std::vector<Token>> Tokens(std::string_view sql, size_t most) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < sql.size() && tokens.size() < most) {
        const unsigned char c = static_cast<unsigned char>(sql[at]);
        if (std::isspace(c)) {
            ++at;
            continue;
        }
        // Stands as it is for a lone character such as a comma or a single minus; the branches
        // below widen it.
        Token token{at, at + 1};
        if (sql.compare(at, 2, "--") == 0) {
            const size_t eol = sql.find('\n', at);
            token = {at, eol == std::string_view::npos ? sql.size() : eol, false, true};
        } else if (sql.compare(at, 2, "/*") == 0) {
            const size_t close = sql.find("*/", at + 2);  // SQLite ends one not closed at the text's end
            token = {at, close == std::string_view::npos ? sql.size() : close + 2, false, true};
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : char(c);
            size_t end = at + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string_view::npos) return std::nullopt;
                // Brackets have no doubling, so the first ] ends the name.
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
            // A run that starts with a digit is one token but no word: 12ab is taken whole, while
            // 1.5 gives three tokens.
            token.word = !std::isdigit(c);
        }
        tokens.push_back(token);
        at = token.end;
    }
    return tokens;
}

std::string_view TokenText(std::string_view sql, const Token& token) {
    return sql.substr(token.start, token.end - token.start);
}

std::string Unquoted(std::string_view token) {
    if (token.size() >= 2 && token.front() == '[') return std::string(token.substr(1, token.size() - 2));
    if (token.size() < 2 || (token.front() != '"' && token.front() != '\'' && token.front() != '`'))
        return std::string(token);
    std::string out;
    for (size_t at = 1; at + 1 < token.size(); ++at) {
        out.push_back(token[at]);
        // Skips the second quote of a doubled pair: "a""b" becomes a"b.
        if (token[at] == token.front()) ++at;
    }
    return out;
}
