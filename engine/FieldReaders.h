// FieldReaders: readers of the schema-less length-prefixed binary records (protocol-buffer wire
// format) that the WeChat readers take apart, and the WeChat user-name test. Every length is
// checked against what is left. Pure functions; any thread.
//
// Field: tag varint | length varint | `length` payload bytes
// Rules:
//   F1 a varint is little-endian base 128 over at most 9 bytes; a ninth byte gives 8 bits.
//   F2 with the fit check, the announced payload must fit in what follows the length.
//   F3 a text field whose payload starts with 0x0A (field 1 with a length) is a nested message:
//      the cursor stays at the payload so that the caller reads its fields.
#pragma once

#include "ByteReader.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Bytes used (1..9) with the value in out, or -1 (rule F1; with fitCheck also rule F2, where the
// value is still stored).
int32_t ReadProtoVarint(std::span<const uint8_t> data, uint64_t& out, bool fitCheck);

// One tag-length-text field at the cursor. With copy, out receives the payload up to its first
// 0 byte. The cursor moves past the tag and length, then past the payload unless rule F3 holds.
bool ReadTagLenTextField(ByteReader& cursor, std::string* out, bool copy);
// One tag-length-bytes field: out receives exactly the payload bytes; the cursor moves past the
// whole field, and only on success.
bool ReadTagLenBytesField(ByteReader& cursor, std::string* out, bool copy);

// Whether a text is plausible as a WeChat user name.
bool IsWxUserName(std::string_view text);
