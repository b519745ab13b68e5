// CarvedRecordJson: one carved record as one line of JSON, for developer tools and benchmarks:
// {"database":..,"table":..,"page":..,"rowid":..,"truncated":..,"values":{"column":value,..}}.
// Texts are escaped (invalid UTF-8 becomes U+FFFD), blobs are {"hex":"..."}, the INTEGER
// PRIMARY KEY column (first or not) carries the rowid (null when unknown). Pure function; any thread.
#pragma once

#include "CarvedRecord.h"
#include "SchemaInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string CarvedRecordJson(std::string_view database, std::string_view table,
                             const std::vector<ColumnInfo>& columns, const CarvedRecord& record, int64_t rowid);

// Appends a JSON string literal of the bytes.
void AppendJsonString(std::string& out, std::string_view bytes);
