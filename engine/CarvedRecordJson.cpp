/*
 * Writes the JSON by appending to one growing string. CarvedRecordJson walks the columns and picks
 * the form of each value from its kind, while names and texts go through AppendJsonString, which
 * checks every non-ASCII sequence first, so damaged bytes cannot break the output.
 */
#include "CarvedRecordJson.h"

#include "SqliteRecordFormat.h"

namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0.
size_t Utf8SequenceLength(std::string_view s) {
    // Reads the first byte unchecked, so s must not be empty; the loop in AppendJsonString
    // guarantees that.
    const auto b0 = static_cast<unsigned char>(s[0]);
    size_t n = 0;
    uint32_t min = 0;
    if (b0 < 0x80) return 1;
    if ((b0 & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (s.size() < n) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for n = 2, 0x0F for 3 and 0x07 for
    // 4.
    uint32_t cp = b0 & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below the minimum 0x80), values past the Unicode
    // range and surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
    static const char* kHex = "0123456789abcdef";
    out.push_back('"');
    while (!bytes.empty()) {
        // A run of printable ASCII needs no escape: append it at once.
        size_t plain = 0;
        while (plain < bytes.size()) {
            const auto p = static_cast<unsigned char>(bytes[plain]);
            if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\') break;
            ++plain;
        }
        if (plain) {
            out.append(bytes.substr(0, plain));
            bytes.remove_prefix(plain);
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[0]);
        const size_t n = Utf8SequenceLength(bytes);
        // Only one byte is dropped, so reading resumes at the very next one: a text cut off after
        // E2 82 yields two replacement characters.
        if (n == 0) {
            out += "\\ufffd";
            bytes.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n);
    }
    out.push_back('"');
}

std::string CarvedRecordJson(std::string_view database, std::string_view table,
                             const std::vector<ColumnInfo>& columns, const CarvedRecord& record, int64_t rowid) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "{\"database\":";
    AppendJsonString(out, database);
    out += ",\"table\":";
    AppendJsonString(out, table);
    out += ",\"page\":" + std::to_string(record.nPage) + ",\"rowid\":" + std::to_string(rowid);
    out += record.bTruncated ? ",\"truncated\":true" : ",\"truncated\":false";
    out += ",\"values\":{";
    for (int32_t i = 0; i < record.nColumns; ++i) {
        if (i) out.push_back(',');
        // A column past the known schema is named by its index, such as "3", so its value still
        // appears.
        AppendJsonString(out, static_cast<size_t>(i) < columns.size() ? columns[i].szName : std::to_string(i));
        out.push_back(':');
        // The three arrays must hold at least nColumns entries, as Reset leaves them; a negative
        // count skips the loop.
        const CarvedValue& v = record.pValues[i];
        const uint32_t kind = record.pKinds[i];
        // The key column, stored as NULL wherever it stands, carries the rowid.
        const bool key = kind == sqlitefmt::kKindRowidAlias ||
                         (kind == sqlitefmt::kKindNull && static_cast<size_t>(i) < columns.size() && columns[i].bRowidAlias);
        if (key) {
            // Rowid 0 stands for unknown here, though the "rowid" field above still prints it as
            // 0.
            out += rowid ? std::to_string(rowid) : "null";
        } else if (kind == sqlitefmt::kKindNull) {
            out += "null";
        } else if (kind <= sqlitefmt::kKindInt32) {
            out += std::to_string(v.Int32());
        } else if (kind <= sqlitefmt::kKindReal) {
            out += std::to_string(v.Int64());
        } else if (kind == sqlitefmt::kKindText) {
            AppendJsonString(out, v.bytes);
        } else {
            // Whatever is left is written byte by byte: 01 FF gives {"hex":"01ff"}.
            out += "{\"hex\":\"";
            for (unsigned char c : v.bytes) {
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
            out += "\"}";
        }
    }
    out += "}}";
    return out;
}
