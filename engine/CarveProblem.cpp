/*
 * Maps each damage code to a fixed English phrase; the views point at string literals, so they
 * stay valid for the whole run.
 */
#include "CarveProblem.h"

std::string_view CarveProblemName(CarveProblemCode code) {
    switch (code) {
        case CarveProblemCode::CellCountTooLarge: return "cell count too large";
        case CarveProblemCode::CellPointerOutsidePage: return "cell pointer outside the page";
        case CarveProblemCode::CellUnreadable: return "cell runs off the page";
        case CarveProblemCode::InteriorHeaderUnreadable: return "not an interior page";
        case CarveProblemCode::ChildPageOutOfRange: return "child page out of range";
        case CarveProblemCode::BtreeCycle: return "b-tree cycle";
        case CarveProblemCode::BtreeTooDeep: return "b-tree too deep";
        case CarveProblemCode::PageUnreadable: return "page unreadable";
    }
    // Only a value outside the enumerators gets here; without a default label, compilers can warn
    // when a new code lacks its case.
    return "unknown";
}
