// CarvedText: turns the bytes of a carved TEXT value into the UTF-8 text a parser receives:
// the bytes up to the first 0 character, converted from UTF-16 when the database stores its
// text that way (unpaired surrogates become U+FFFD). Pure function; any thread.
#pragma once

#include "SqliteRecordFormat.h"

#include <cstdint>
#include <span>
#include <string>

void CopyCarvedText(std::span<const uint8_t> bytes, sqlitefmt::TextEncoding encoding, std::string& out);
