// CarveProblem: one piece of damage that the page walks of the carver met and stepped around,
// with where it lies (page, byte offset in the page). The carver keeps a bounded list for
// developer tools and tests; it never ends a scan and is never shown to the user.
#pragma once

#include <cstdint>
#include <string_view>

enum class CarveProblemCode : uint8_t {
    CellCountTooLarge,         // cell count larger than the pointer array can hold: capped
    CellPointerOutsidePage,    // a cell pointer into the header, the pointer array or past the page
    CellUnreadable,            // a cell's length varint runs off the page: the walk of the page ends
    InteriorHeaderUnreadable,  // an interior page whose header cannot be read
    ChildPageOutOfRange,       // a child pointer to page 0 or past the last page: not followed
    BtreeCycle,                // a child pointer to a page already visited: not followed
    BtreeTooDeep,              // a tree deeper than any sound one: not followed further
    PageUnreadable,            // a page that could not be read whole
};

struct CarveProblem {
    CarveProblemCode code;
    uint32_t page = 0;
    uint32_t offset = 0;
};

std::string_view CarveProblemName(CarveProblemCode code);
