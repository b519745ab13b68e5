#include "ViewExpansion.h"

#include "SqlTokens.h"
#include "TextHelpers.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// --- tokens, as SQLite splits a statement (rule V2) ---------------------------------------

enum class Kind { Name, Literal, Punct };

// A token of SqlTokens, as the costing reads it.
struct Lexeme {
    Kind kind;
    bool quoted = false;  // a Name written in quotes (never a keyword)
    char punct = 0;       // a Punct's character
    std::string key;      // a Name's text, unquoted, ASCII lower case
};

std::string Lower(std::string_view text) {
    std::string out(text);
    return AsciiToLower(out);
}

// The definition's tokens without its comments; nullopt when SQLite could not read it (a quote
// not closed).
std::optional<std::vector<Lexeme>> Lexemes(std::string_view sql) {
    const auto tokens = Tokens(sql);
    if (!tokens) return std::nullopt;
    std::vector<Lexeme> out;
    out.reserve(tokens->size());
    for (size_t i = 0; i < tokens->size(); ++i) {
        const Token& token = (*tokens)[i];
        if (token.comment) continue;
        const std::string_view text = TokenText(sql, token);
        const char first = text.front();
        const bool blobLiteral = token.word && (text == "x" || text == "X") && i + 1 < tokens->size() &&
                                 (*tokens)[i + 1].start == token.end && sql[token.end] == '\'';
        if (blobLiteral) {
            ++i;  // x'...'
            out.push_back({Kind::Literal, false, 0, {}});
        } else if (first == '\'') {
            out.push_back({Kind::Literal, false, 0, {}});
        } else if (first == '"' || first == '`' || first == '[') {
            out.push_back({Kind::Name, true, 0, Lower(Unquoted(text))});
        } else if (token.word) {
            out.push_back({Kind::Name, false, 0, Lower(text)});
        } else if (text.size() > 1 || (first >= '0' && first <= '9')) {
            out.push_back({Kind::Literal, false, 0, {}});  // a number
        } else {
            out.push_back({Kind::Punct, false, first, {}});
        }
    }
    return out;
}

bool IsWord(const Lexeme& t, std::string_view word) { return t.kind == Kind::Name && !t.quoted && t.key == word; }
bool IsPunct(const Lexeme& t, char c) { return t.kind == Kind::Punct && t.punct == c; }

// --- the head of a view's definition (rule V1) ------------------------------------------

struct ViewHead {
    std::string name;  // key
};

// Reads "CREATE [TEMP|TEMPORARY] VIEW [IF NOT EXISTS] [schema.]name [(columns)] AS" from the
// tokens; nullopt when the text makes no view. `*query` is where its query begins.
std::optional<ViewHead> ReadHead(const std::vector<Lexeme>& tokens, size_t* query) {
    size_t at = 0;
    const auto next = [&]() -> const Lexeme* { return at < tokens.size() ? &tokens[at++] : nullptr; };
    const Lexeme* t = next();
    if (!t || !IsWord(*t, "create")) return std::nullopt;
    t = next();
    if (t && (IsWord(*t, "temp") || IsWord(*t, "temporary"))) t = next();
    if (!t || !IsWord(*t, "view")) return std::nullopt;
    t = next();
    if (t && IsWord(*t, "if")) {
        t = next();
        if (!t || !IsWord(*t, "not")) return std::nullopt;
        t = next();
        if (!t || !IsWord(*t, "exists")) return std::nullopt;
        t = next();
    }
    if (!t || t->kind != Kind::Name) return std::nullopt;
    ViewHead head{t->key};
    t = next();
    if (t && IsPunct(*t, '.')) {
        t = next();
        if (!t || t->kind != Kind::Name) return std::nullopt;
        head.name = t->key;
        t = next();
    }
    if (t && IsPunct(*t, '(')) {
        for (int depth = 1; depth > 0;) {
            t = next();
            if (!t) return std::nullopt;
            depth += IsPunct(*t, '(') ? 1 : IsPunct(*t, ')') ? -1 : 0;
        }
        t = next();
    }
    if (!t || !IsWord(*t, "as")) return std::nullopt;
    *query = at;
    return head;
}

// --- the costs (rules V2 and V3) ------------------------------------------------------------

// Rule V2: a "*" that stands for columns (after SELECT, DISTINCT, ALL, "," or "."), not for a
// product.
bool IsWildcard(const std::vector<Lexeme>& tokens, size_t i) {
    if (!IsPunct(tokens[i], '*') || i == 0) return false;
    const Lexeme& before = tokens[i - 1];
    return IsPunct(before, ',') || IsPunct(before, '.') || IsWord(before, "select") || IsWord(before, "distinct") ||
           IsWord(before, "all");
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return std::min(a + b, kSaturated); }  // both <= kSaturated
uint64_t SaturatingProduct(uint64_t count, uint64_t cost) {
    return cost != 0 && count > kSaturated / cost ? kSaturated : std::min(count * cost, kSaturated);
}

// A view or a common table expression: its own tokens, and how often it names each other one.
struct Node {
    uint64_t own = 0;
    std::unordered_map<uint32_t, uint64_t> names;  // node -> references
};

struct Cte {
    std::string key;
    size_t nameAt = 0;  // its name's token
    size_t begin = 0, end = 0;  // its query's tokens [begin, end)
    uint32_t node = 0;
};

class Costing {
public:
    // Pass 1: a view's name: a node of its own.
    void AddView(const std::string& key) {
        m_views[key].push_back(uint32_t(m_nodes.size()));
        m_nodes.emplace_back();
        m_viewName.push_back(key);
    }
    size_t Views() const { return m_viewName.size(); }

    // Pass 2: the query of view `view` (a node of pass 1), as tokens.
    void AddQuery(uint32_t view, const std::vector<Lexeme>& tokens);

    // The costliest view.
    ViewExpansion Costliest();

private:
    std::vector<Node> m_nodes;  // the views first (in the order of pass 1), then the CTEs
    std::unordered_map<std::string, std::vector<uint32_t>> m_views;  // a name may be defined twice
    std::vector<std::string> m_viewName;
};

// The common table expressions of the tokens: WITH [RECURSIVE] name [(columns)] AS [NOT]
// [MATERIALIZED] (query), ...; `match` gives each '(' its ')'.
std::vector<Cte> FindCtes(const std::vector<Lexeme>& tokens, const std::vector<size_t>& match) {
    std::vector<Cte> ctes;
    const size_t n = tokens.size();
    for (size_t w = 0; w < n; ++w) {
        if (!IsWord(tokens[w], "with")) continue;
        size_t k = w + 1;
        if (k < n && IsWord(tokens[k], "recursive")) ++k;
        while (k < n && tokens[k].kind == Kind::Name) {
            Cte cte{tokens[k].key, k};
            ++k;
            if (k < n && IsPunct(tokens[k], '(')) k = match[k] + 1;
            if (k >= n || !IsWord(tokens[k], "as")) break;
            ++k;
            if (k < n && IsWord(tokens[k], "not")) ++k;
            if (k < n && IsWord(tokens[k], "materialized")) ++k;
            if (k >= n || !IsPunct(tokens[k], '(')) break;
            cte.begin = k + 1;
            cte.end = std::min(match[k], n);
            k = cte.end + 1;
            ctes.push_back(std::move(cte));
            if (k < n && IsPunct(tokens[k], ',')) {
                ++k;
                continue;
            }
            break;
        }
    }
    std::sort(ctes.begin(), ctes.end(), [](const Cte& a, const Cte& b) { return a.begin < b.begin; });
    return ctes;
}

void Costing::AddQuery(uint32_t view, const std::vector<Lexeme>& tokens) {
    const size_t n = tokens.size();
    // Each '(' its ')' (n when it is not closed).
    std::vector<size_t> match(n, n), open;
    for (size_t i = 0; i < n; ++i) {
        if (IsPunct(tokens[i], '(')) {
            open.push_back(i);
        } else if (IsPunct(tokens[i], ')') && !open.empty()) {
            match[open.back()] = i;
            open.pop_back();
        }
    }
    std::vector<Cte> ctes = FindCtes(tokens, match);
    std::unordered_map<std::string, std::vector<size_t>> ctesNamed;
    std::vector<bool> definesName(n, false);
    for (size_t c = 0; c < ctes.size(); ++c) {
        ctes[c].node = uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        ctesNamed[ctes[c].key].push_back(c);
        definesName[ctes[c].nameAt] = true;
    }
    // Each token belongs to the innermost query around it (the queries nest, as brackets do).
    std::vector<size_t> around;  // indexes into ctes
    size_t nextCte = 0;
    for (size_t i = 0; i < n; ++i) {
        while (!around.empty() && ctes[around.back()].end <= i) around.pop_back();
        while (nextCte < ctes.size() && ctes[nextCte].begin <= i) {
            if (ctes[nextCte].end > i) around.push_back(nextCte);
            ++nextCte;
        }
        Node& owner = m_nodes[around.empty() ? view : ctes[around.back()].node];
        const Lexeme& t = tokens[i];
        owner.own += IsWildcard(tokens, i) ? kWildcardTokens : 1;
        if (t.kind != Kind::Name || definesName[i] || (i + 1 < n && IsPunct(tokens[i + 1], '.'))) continue;
        const auto named = ctesNamed.find(t.key);
        if (named != ctesNamed.end()) {
            for (size_t c : named->second)
                if (i < ctes[c].begin || i >= ctes[c].end) ++owner.names[ctes[c].node];  // rule V3: not itself
        }
        if (const auto views = m_views.find(t.key); views != m_views.end())
            for (uint32_t target : views->second) ++owner.names[target];
    }
}

ViewExpansion Costing::Costliest() {
    // Depth first without recursion (definitions may nest thousands deep): a node's cost is known
    // once every node it names is; each node is costed once.
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(m_nodes.size(), kNew);
    std::vector<uint64_t> cost(m_nodes.size(), 0);
    struct Frame {
        uint32_t node;
        std::unordered_map<uint32_t, uint64_t>::const_iterator next;
    };
    std::vector<Frame> stack;
    auto open = [&](uint32_t node) {
        state[node] = kOpen;
        cost[node] = m_nodes[node].own;
        stack.push_back({node, m_nodes[node].names.begin()});
    };
    ViewExpansion costliest;
    for (uint32_t view = 0; view < m_viewName.size(); ++view) {
        if (state[view] == kNew) open(view);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == m_nodes[frame.node].names.end()) {
                state[frame.node] = kDone;
                stack.pop_back();
                continue;
            }
            const auto [target, count] = *frame.next;
            if (state[target] == kNew) {
                open(target);
                continue;
            }
            // Done: its whole cost; open: a name that leads back (rule V3), nothing more.
            if (state[target] == kDone)
                cost[frame.node] = SaturatingAdd(cost[frame.node], SaturatingProduct(count, cost[target]));
            ++frame.next;
        }
        if (cost[view] > costliest.tokens) costliest = {m_viewName[view], cost[view]};
    }
    return costliest;
}

}  // namespace

ViewExpansion CostliestView(const std::vector<std::string>& definitions) {
    // Pass 1 names every view, so that pass 2 finds the names of views defined after the one it
    // reads.
    Costing costing;
    std::vector<std::vector<Lexeme>> queries;
    for (size_t d = 0; d < definitions.size(); ++d) {
        auto tokens = Lexemes(definitions[d]);
        size_t query = 0;
        const auto head = tokens ? ReadHead(*tokens, &query) : std::nullopt;
        if (!head) continue;
        costing.AddView(head->name);
        tokens->erase(tokens->begin(), tokens->begin() + std::ptrdiff_t(query));
        queries.push_back(std::move(*tokens));
    }
    for (uint32_t v = 0; v < costing.Views(); ++v) costing.AddQuery(v, queries[v]);
    return costing.Costliest();
}
