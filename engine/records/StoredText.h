// StoredText: turns text bytes read from a phone database into display text. Bytes that are
// valid UTF-8 stay as they are; any other byte string is shown one character per byte, each
// byte read as a Latin-1 character, so text in another encoding still shows something.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The bytes unchanged when they are valid UTF-8, else each byte as the Latin-1 character of
// its value, encoded in UTF-8.
std::string TextFromStoredBytes(std::string_view bytes);
