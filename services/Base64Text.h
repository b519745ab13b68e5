// Base64Text: Base64 in the RFC 4648 alphabet with "=" padding and no line breaks. Decoding reads
// up to the first "=" or the first character outside the alphabet and ignores the rest; a final
// group of two or three characters gives one or two bytes, a single one nothing. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string Base64Encode(std::span<const uint8_t> bytes);
std::vector<uint8_t> Base64Decode(std::string_view text);
