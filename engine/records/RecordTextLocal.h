// RecordTextLocal: two small text helpers that the record classes need before the engine's
// shared text helpers exist. LOCAL STAND-INS, to be replaced by the shared ones when they land.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Splits at every occurrence of the separator; empty pieces are kept, so "a^^" gives
// "a", "", "" and an empty text gives one empty piece.
std::vector<std::string> SplitFields(std::string_view text, char separator);

// The integer that the text starts with: leading white space skipped, an optional sign, then
// decimal digits up to the first other character; 0 when there are none. Values beyond the
// 64-bit range are clamped to its ends.
int64_t LeadingIntegerValue(std::string_view text);
