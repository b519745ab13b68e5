/*
 * Derives an affinity by searching the upper-cased type for known fragments, then judges value
 * kinds against it, which lets a caller weigh whether carved values suit their columns.
 */
#include "ColumnAffinity.h"

#include "SqliteRecordFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {
bool Contains(const std::string& upper, std::string_view part) { return upper.find(part) != std::string::npos; }
}  // namespace

ColumnAffinity AffinityOfDeclaredType(std::string_view declaredType) {
    std::string t(declaredType);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
    // The order of the tests decides when several fragments occur: "FLOATING POINT" is Integer,
    // because "POINT" contains "INT".
    if (Contains(t, "INT")) return ColumnAffinity::Integer;
    if (Contains(t, "CHAR") || Contains(t, "CLOB") || Contains(t, "TEXT")) return ColumnAffinity::Text;
    if (t.empty() || Contains(t, "BLOB")) return ColumnAffinity::Blob;
    if (Contains(t, "REAL") || Contains(t, "FLOA") || Contains(t, "DOUB")) return ColumnAffinity::Real;
    return ColumnAffinity::Numeric;
}

bool KindFitsAffinity(ColumnAffinity affinity, uint32_t kind) {
    using namespace sqlitefmt;
    if (kind == kKindRowidAlias || kind == kKindNull) return true;
    switch (affinity) {
        case ColumnAffinity::Integer:
        case ColumnAffinity::Real:
        // Relies on the numeric kinds forming one unbroken run from kKindZero to kKindReal.
        case ColumnAffinity::Numeric: return kind >= kKindZero && kind <= kKindReal;
        // Numbers do not fit, since SQLite converts them to text when it stores them in such a
        // column.
        case ColumnAffinity::Text: return kind == kKindText;
        case ColumnAffinity::Blob: return true;
    }
    return false;
}
