// Rule S10 of PageSurvey: schema entries that name one root page. The b-tree is walked once for
// all of them, then its pages go to the entries whose declared columns hold its records most
// tightly (the first of them keeps what the walk found, the others name it, so that memory
// does not grow with their number); the others are told, and get none.
#include "PageSurvey.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

std::string KindOf(const SurveyTree& tree) { return tree.indexShaped ? "index " : "table "; }

}  // namespace

void PageSurvey::GroupSharedRoots(std::span<const SurveyTree> trees) {
    m_walked.assign(trees.begin(), trees.end());
    m_groupOf.resize(trees.size());
    std::unordered_map<uint64_t, size_t> first;  // by root page and layout
    for (size_t t = 0; t < trees.size(); ++t) {
        const uint64_t key = uint64_t{trees[t].root} << 1 | uint64_t{trees[t].indexShaped};
        const size_t group = first.try_emplace(key, t).first->second;
        m_groupOf[t] = group;
        if (group == t) continue;
        // The widest entry's columns, so that no record of another entry is taken for another
        // b-tree's (rule S3); columns that SQLite could not list bound nothing.
        SurveyTree& walked = m_walked[group];
        walked.columns = walked.columns == 0 || trees[t].columns == 0 ? 0 : std::max(walked.columns, trees[t].columns);
    }
    m_trees = m_walked;
}

void PageSurvey::SettleSharedRoots(std::span<const SurveyTree> trees) {
    std::map<size_t, std::vector<size_t>> groups;  // the first tree of a group -> every tree of it, in order
    for (size_t t = 0; t < trees.size(); ++t)
        if (m_groupOf[t] != t) groups[m_groupOf[t]].push_back(t);
    for (auto& [group, others] : groups) {
        std::vector<size_t> members{group};
        members.insert(members.end(), others.begin(), others.end());
        const uint32_t widest = m_surveyed[group].widestRecord;
        // The fewest declared columns that hold the widest record; columns SQLite could not list
        // fit every record, the least tightly.
        auto fit = [&](size_t t) -> std::optional<uint64_t> {
            if (trees[t].columns == 0) return uint64_t{UINT32_MAX} + 1;
            return trees[t].columns >= widest ? std::optional<uint64_t>(trees[t].columns) : std::nullopt;
        };
        std::vector<size_t> owners;
        std::optional<uint64_t> best;
        for (size_t t : members) {
            const auto rank = fit(t);
            if (!rank || (best && *rank > *best)) continue;
            if (!best || *rank < *best) owners.clear();
            best = rank;
            owners.push_back(t);
        }
        if (owners.empty()) owners.push_back(group);
        m_damaged = true;  // one page reached by two b-trees of the schema (rule S1)
        SurveyedTree walked = std::move(m_surveyed[group]);
        const std::string root = "its root, page " + std::to_string(trees[group].root) + ", ";
        const std::string owner = KindOf(trees[owners.front()]) + trees[owners.front()].name;
        for (size_t t : members) {
            m_surveyed[t] = {};
            if (t == owners.front()) {
                m_surveyed[t] = std::move(walked);
            } else if (std::find(owners.begin(), owners.end(), t) != owners.end()) {
                m_surveyed[t].sameAs = int32_t(owners.front());
                m_surveyed[t].notes.push_back(root + "is named by " + owner + " too; its rows are read for both");
            } else {
                m_surveyed[t].notes.push_back(root + "holds the rows of " + owner +
                                              ", whose declared columns fit them; none is read for it");
            }
        }
    }
}
