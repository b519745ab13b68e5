// WitnessRanks: the one order in which what a damaged database file witnesses decides the rows and
// pages that no b-tree walk read as its table's (PageSurvey.h, LostLeaves.cpp), written down once:
// each witness, the questions it may decide, and what in the file contradicts it. A witness that
// the file (or another intact witness, on the same page) contradicts says nothing; of the others
// that may decide a question, the strongest that says something decides it, so that no rule can put
// a witness one fault can bend ahead of one it cannot by its place in the code. The likelihoods
// (what a page's keys suggest, a tie-break) stand in the same order, each where it may decide; a
// page a likelihood sets aside keeps its rows: they come out as deleted rows (SurveyedTree::setAside),
// also where a row of the same key is shown live. Plain values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// What the survey asks of the witnesses.
enum class Question : uint8_t {
    kRowLive,    // is a row that no walk read as its table's (of a lost leaf, a misplaced cell) live?
    kLeafLive,   // is a lost leaf a live page of the table, or a page it freed?
    kLinkChild,  // is the leaf a link reaches its child, or a freed page the link was bent onto?
    kVersion,    // of two versions of one lost leaf (pages holding rows of the same keys), the first?
};
inline constexpr size_t kQuestions = 4;

enum class Witness : uint8_t {
    kIndexes,     // the table's whole indexes, all of them
    kPages,       // what the pages themselves hold, each read whole
    kLink,        // the link that reaches an intact leaf of its table whose keys fit its bounds
    kKeyGap,      // likelihood: keys that lie in a gap between two keys of another page
    kFreeList,    // the free list, walked whole
    kPointerMap,  // the pointer-map entry of the page (an auto-vacuum file)
    kPlace,       // the bounds of the place its table's walk lost pages at
    kOneBit,      // likelihood: a page one bit from the one a link names whose keys fill the link's bounds
    kNearness,    // likelihood: of pages for one place, the one whose keys lie nearest the rows read around it
    kRowsLacked,  // likelihood: of versions, the one that lacks rows the other holds between its own keys
    kMostRows,    // tie-break: of versions, the one holding the most rows
};

// What a witness says of a question: nothing (it has no view, or the file contradicts it), yes
// (the row or leaf is its table's live one, the leaf the link's child, the first version), or no.
enum class Says : uint8_t { kNothing, kYes, kNo };

struct WitnessRank {
    Witness witness;
    bool likelihood;  // rests on no witness: what it sets aside comes out as deleted rows
    std::array<bool, kQuestions> decides;  // by Question
    std::string_view says;
    std::string_view contradictedBy;  // what in the file makes it say nothing
};

// Strongest first.
inline constexpr std::array<WitnessRank, 11> kWitnessRanks{{
    {Witness::kIndexes, false,
     {true, true, true, true},
     "a row every one names is live, one none names deleted; a lost leaf holding rows they name is "
     "its table's, whatever another witness says of that page, and of its rows those they name are "
     "read, but from a page that holds an older version of a row read live elsewhere (an older copy: "
     "its rows come out deleted); a reached leaf none of whose keys they name, while they name rows "
     "in its link's range, is a freed page; of versions, the one holding the most rows they name",
     "a WHERE clause, damage met on its own walk, a rowid the table's reached leaves hold that it does "
     "not name; of one row, another whole index that names otherwise"},
    {Witness::kPages, false,
     {false, true, false, true},
     "a lost leaf whose keys its table still reaches is an older version (which rests on the link that "
     "reached the other: its rows come out as deleted rows); an intact interior page no "
     "b-tree reaches tells which lost leaves within its keys are its own; of versions, the one whose "
     "free space holds the other's older rows",
     "nothing: a page is read whole (every cell, its keys rising) or not at all"},
    {Witness::kLink, false,
     {false, false, true, false},
     "a leaf a link reaches is the link's child where it reads whole as a leaf of the table's columns and "
     "its keys fit the link's bounds: one fault would have to bend the link, and no likelihood outweighs "
     "that; a place whose link names such a lost leaf (its key unsure) takes that leaf",
     "a leaf that does not read whole, holds records of other columns or keys outside the link's bounds; "
     "the free list, read whole by its count, naming the page (two intact witnesses that disagree on a "
     "page both say nothing of it, and the likelihoods decide), the pointer map giving it as free"},
    {Witness::kKeyGap, true,
     {false, true, true, false},
     "a page whose keys lie in a gap between two keys of another (a page the free list names too) "
     "holds rows deleted from it: a table's keys only grow, so rows do not come back into a gap",
     "nothing; a row inserted again under a key of the gap is the case it does not see, and its rows "
     "come out as deleted rows"},
    {Witness::kFreeList, false,
     {true, true, false, false},
     "no page that no b-tree reaches was freed: a lost leaf of a table's rows whose keys lie in a place "
     "its table lost is its page, a misplaced cell its row",
     "a trunk that cannot be read to the last, a page named twice or its own trunk, a page judged a "
     "b-tree's or a chain's, a count other than the one the header gives, a page it names in a gap of "
     "whose keys lie those of a lost leaf it does not name, a lost leaf of a table whose keys lie "
     "outside every place it lost (links the walk followed cover them), a page it names that the "
     "pointer map gives as a b-tree page, a lost page the pointer map gives as free"},
    {Witness::kPointerMap, false,
     {false, true, true, false},
     "a page it gives as free is one its table freed (a leaf a link reaches too); a child of a page "
     "that links to it is live",
     "a page that does not read as a pointer map; an entry that gives a page holding a table leaf's "
     "rows as an overflow page, as a root no schema entry names, or as the child of a page that links "
     "to it nowhere; a page the free list, walked whole, names (as a b-tree page) or does not name (as "
     "free): two intact witnesses that disagree on a page both say nothing of it"},
    {Witness::kPlace, false,
     {true, true, false, false},
     "a row or leaf whose keys all lie within the bounds of a place its table lost pages at is its "
     "table's; a link that names a page that reads as none takes the one lost leaf tied to it (the "
     "pointer map's child of the link's page, or any while the free list reads whole)",
     "of a key of an interior page that bounds it: a page that does not read whole, links that lead "
     "where another leads, a row read under it that contradicts its keys, a cell whose link names "
     "page 0 or past the file, a lost leaf of the table's rows whose keys straddle it"},
    {Witness::kOneBit, true,
     {false, false, true, false},
     "of a link whose child reads as none or is no witness, the lost leaf one bit from the page it "
     "names whose keys fill its bounds (and span that page's and more) is likelier its child; it is "
     "set aside, its rows deleted rows, never read live on this alone (after ordinary updates a freed "
     "older version of a leaf lies one bit from it, fills its bounds and spans more)",
     "nothing"},
    {Witness::kNearness, true,
     {false, false, true, false},
     "of two pages for one link (one of them a page the free list names), the one whose keys lie "
     "nearer the rows read around it; of the pages a place that takes one may take, the nearest",
     "nothing"},
    {Witness::kRowsLacked, true,
     {false, false, false, true},
     "of versions, the one that lacks a row the other holds between its own first and last key lost "
     "it since; rows a version lacks outside its own keys tell nothing (a page takes rows in from its "
     "neighbour)",
     "nothing"},
    {Witness::kMostRows, true,
     {false, false, false, true},
     "of versions nothing else tells, the one holding the most rows (of as many, the first by its keys)",
     "nothing"},
}};

struct Verdict {
    Says says = Says::kNothing;
    std::optional<Witness> by;
    bool Yes() const { return says == Says::kYes; }
    // Whether the verdict rests on no witness (a likelihood or a tie-break, or nothing said).
    bool Likely() const;
};

// Asks the witnesses that may decide `question`, strongest first, until one says something;
// `ask(witness)` returns what that witness says.
template <typename Ask>
Verdict Decide(Question question, Ask&& ask) {
    for (const WitnessRank& rank : kWitnessRanks) {
        if (!rank.decides[size_t(question)]) continue;
        if (const Says says = ask(rank.witness); says != Says::kNothing) return {says, rank.witness};
    }
    return {};
}

// Whether the witness is a likelihood (rests on no witness).
constexpr bool IsLikelihood(Witness witness) {
    for (const WitnessRank& rank : kWitnessRanks)
        if (rank.witness == witness) return rank.likelihood;
    return true;
}

inline bool Verdict::Likely() const { return !by || IsLikelihood(*by); }

// Says kYes or kNo as `yes` is.
constexpr Says SaysYes(bool yes) { return yes ? Says::kYes : Says::kNo; }
