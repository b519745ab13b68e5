// ColumnAffinity: SQLite's type affinity of a declared column type, and which carved value kinds
// a column of that affinity may hold. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

enum class ColumnAffinity { Integer, Real, Numeric, Text, Blob };

// SQLite's rules for the affinity of a declared type ("INT" first, then text, blob, real).
ColumnAffinity AffinityOfDeclaredType(std::string_view declaredType);
// Whether a carved value kind may stand in a column of that affinity (NULL and the key column
// always may).
bool KindFitsAffinity(ColumnAffinity affinity, uint32_t kind);
