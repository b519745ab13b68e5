// CarvedField: one column of a carved record as the phone parsers test it: its value kind and
// value, with the tests every parser repeats ("text or blob and not empty", "a number kind",
// the value of a number kind as a signed integer). A view into the carver's record; valid
// only during OnRecordRecovered / AcceptColumn. Scan worker only.
#pragma once

#include "CarvedRecord.h"
#include "SqliteRecordFormat.h"

#include <cstdint>
#include <string>

struct CarvedField {
    uint32_t kind = sqlitefmt::kKindNull;
    const CarvedValue* value = nullptr;

    static bool IsBytesKind(uint32_t kind) { return kind == sqlitefmt::kKindBlob || kind == sqlitefmt::kKindText; }

    // Kinds 11 (blob) and 12 (text).
    bool IsBytes() const { return IsBytesKind(kind); }
    // Text or blob with at least one byte.
    bool HasBytes() const { return IsBytes() && value && !value->bytes.empty(); }
    // Any kind but text and blob (NULL and the key column included).
    bool IsNumber() const { return !IsBytes(); }
    const std::string& Bytes() const {
        static const std::string kEmpty;
        return value ? value->bytes : kEmpty;
    }
    // The value of a number kind: kinds 2..7 from their signed 32-bit cell, 8..10 as 64 bits.
    int64_t Number() const { return NumberOf(kind, value); }
    // The low 32 bits of the cell, as the parsers compare flags and ids.
    uint32_t Low32() const { return value ? static_cast<uint32_t>(value->cell) : 0; }

    static int64_t NumberOf(uint32_t kind, const CarvedValue* value) {
        if (!value) return 0;
        if (kind >= sqlitefmt::kKindZero && kind <= sqlitefmt::kKindInt32) return value->Int32();
        if (kind >= sqlitefmt::kKindInt48 && kind <= sqlitefmt::kKindReal) return value->Int64();
        return 0;
    }
};

// The column at index of the record; a NULL field for an index the record does not have.
inline CarvedField FieldOf(const CarvedRecord& record, int32_t index) {
    if (index < 0 || index >= record.nColumns || static_cast<size_t>(index) >= record.pValues.size() ||
        static_cast<size_t>(index) >= record.pKinds.size()) {
        return {};
    }
    return {record.pKinds[index], &record.pValues[index]};
}
