// WxSystemText: the readable text of a WeChat system message (joins, renames, recalls, added
// contacts) as the record keeps it. A plain text stays as it is, less its tags (an inline link
// reads as its words). A notice wrapped in "<sysmsg" markup is read for what it says: the
// replacement text of a recalled message, else its template with each "$name$" field filled
// with the names its link of that name lists, else the markup's character data. The stored
// text is outside input: only bounded substring searches of it, no recursion, at most
// kWxNoticeMaxLinks fields of kWxNoticeMaxNames names each, a filled template cut at
// kWxNoticeMaxBytes. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kWxNoticeMaxLinks = 32;
inline constexpr size_t kWxNoticeMaxNames = 500;
inline constexpr size_t kWxNoticeMaxBytes = 64 * 1024;

std::string WxReadableSystemText(std::string_view stored);
