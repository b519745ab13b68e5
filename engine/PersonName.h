// PersonName: a person's name as the program shows and saves it, from its last and first name.
// Chinese, Japanese and Korean names are written family name first with nothing between the
// parts ("王小明"); every other name gets one space between them ("Parker Emma"). Pure
// functions over UTF-8; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Han ideographs, Kana and Hangul (the scripts written without a space between name parts).
bool IsCjkCodePoint(uint32_t cp);

// last + first, with one space between them unless the character that ends `last` and the one
// that starts `first` are both CJK. An empty part gives the other as it is.
std::string JoinPersonName(std::string_view last, std::string_view first);
