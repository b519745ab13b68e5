// The cells of one intact table leaf that the page check gives the carver as whole rows (rule S25
// of PageSurvey, GivenCells.cpp).
#pragma once

#include <cstdint>
#include <vector>

struct GivenCells {
    uint32_t root = 0;            // the root page of the table whose rows they were judged; 0: none
    std::vector<uint16_t> cells;  // by pointer index, rising; empty: every cell of the page
};
