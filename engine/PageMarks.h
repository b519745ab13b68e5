// PageMarks: one mark per page of a database file (what a survey took it for), kept densely for
// the pages the file holds data in and apart for the few pages of its holes that are marked (a
// hole reads as zeros: it holds no b-tree page, but an overflow chain may end on one), so that
// memory follows the file's data, never its length or a header's page count. Owns its tables;
// one thread.
#pragma once

#include "DatabasePage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

template <typename Mark>
class PageMarks {
public:
    // Every page of the runs (in order and apart) unmarked (Mark{}).
    void Reset(std::vector<PageRun> runs) {
        m_runs = std::move(runs);
        m_base.clear();
        size_t total = 0;
        for (const PageRun& run : m_runs) {
            m_base.push_back(total);
            total += size_t{run.last} - run.first + 1;
        }
        m_marks.assign(total, Mark{});
        m_elsewhere.clear();
    }

    // The runs of pages that hold data.
    const std::vector<PageRun>& Runs() const { return m_runs; }
    bool HoldsData(uint32_t page) const { return Slot(page).has_value(); }

    Mark Get(uint32_t page) const {
        if (const auto slot = Slot(page)) return m_marks[*slot];
        const auto it = m_elsewhere.find(page);
        return it == m_elsewhere.end() ? Mark{} : it->second;
    }
    void Set(uint32_t page, Mark mark) {
        if (const auto slot = Slot(page))
            m_marks[*slot] = mark;
        else if (mark == Mark{})
            m_elsewhere.erase(page);
        else
            m_elsewhere[page] = mark;
    }

private:
    std::optional<size_t> Slot(uint32_t page) const {
        if (m_runs.size() == 1)  // a file without holes
            return page >= m_runs[0].first && page <= m_runs[0].last ? std::optional<size_t>(page - m_runs[0].first)
                                                                     : std::nullopt;
        const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), page,
                                            [](uint32_t p, const PageRun& run) { return p < run.first; });
        if (after == m_runs.begin()) return std::nullopt;
        const PageRun& run = *(after - 1);
        if (page > run.last) return std::nullopt;
        return m_base[static_cast<size_t>(after - 1 - m_runs.begin())] + (page - run.first);
    }

    std::vector<PageRun> m_runs;
    std::vector<size_t> m_base;  // where each run's marks start in m_marks
    std::vector<Mark> m_marks;
    std::unordered_map<uint32_t, Mark> m_elsewhere;  // pages of holes
};
