// TextHelpers: the small text, time and number functions that the engine and every parser
// share: Apple-time conversion, the time plausibility rule, local time formatting, the tests
// that decide whether carved text looks like a phone number, an ID or a WeChat red packet,
// phone-number normalisation, splitting, searching and replacing. Stateless and callable
// from any thread (FormatLocalTime reads the process's time zone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Time ----

// Seconds from 1970-01-01 to 2001-01-01 00:00:00 UTC, the start of Apple absolute time.
constexpr int64_t kMacAbsoluteTimeOffset = 978307200;
// The latest time that is still too early to be real (2000-12-31 23:59:59 at UTC+8).
constexpr int64_t kEarliestRejectedTime = 978278399;

// Apple absolute seconds -> Unix seconds. Saturates instead of overflowing, so that a garbage
// value from carved bytes stays a (rejected) time rather than undefined behaviour.
int64_t MacAbsoluteToUnixTime(int64_t t);

int64_t CurrentUnixTime();
// The parsers' rule for every time they keep: t > kEarliestRejectedTime and, when latest is
// given, t <= latest.
bool IsPlausibleTimeAt(int64_t t, std::optional<int64_t> latest);
// The same with the current time as the limit, unless the caller allows future times.
bool IsPlausibleTime(int64_t t, bool bAllowFuture = false);

// t formatted in the local time zone with a strftime format; the empty text when t cannot be
// converted to local time.
std::string FormatLocalTime(int64_t t, std::string_view format);

// For a positive v and n from 1 to 19: the number formed by the first n decimal digits of v
// (v itself when it has at most n digits). Any other v is returned unchanged; n < 1 counts as 1.
int64_t LeadingDigitsValue(int64_t v, int n);

// ---- Text tests (all false for an empty text) ----

bool IsAllDigits(std::string_view s);
// Digits, spaces, '+', '-', '?' and no-break spaces (C2 A0) only, with at least three bytes
// that are not separators. A C2 byte not followed by A0 counts like a digit.
bool LooksLikePhoneNumber(std::string_view s);
// 6 to 20 bytes, each an ASCII letter, a digit, '-', '@' or '_'.
bool IsIdString(std::string_view s);
// Equals "微信红包".
bool IsRedPacketTitle(std::string_view s);
// Contains "<type>6</type>" (a WeChat app message carrying a file).
bool IsAppMessageType6(std::string_view s);
// Starts with the 54 bytes "微信红包 我给你发了一个红包,赶紧去拆!".
bool IsRedPacketGreeting(std::string_view s);
// True when a equals b, or when a is not empty and b starts with the first k bytes of a,
// k = len(a) / n when n < len(a), else 1. n below 1 counts as 1.
bool LooseStringEqual(std::string_view a, std::string_view b, int n);

// ---- Text changes ----

// Drops everything up to and including the first "+86", then likewise for "+85", then every
// byte that is not a decimal digit.
std::string NormalizePhoneNumber(std::string_view s);
// 'A'..'Z' -> 'a'..'z' in place; returns s.
std::string& AsciiToLower(std::string& s);
// The length of `text` cut to at most `max` bytes where no UTF-8 character is split: the cut
// steps back over the continuation bytes at it.
size_t Utf8CutLength(std::string_view text, size_t max);
// Replaces, left to right, every occurrence of a non-empty `from` by `to`; inserted text is
// never searched again. An empty `from` changes nothing. Costs the text's length, however many
// occurrences it holds.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
// The pieces of text between bytes of the delimiter set, empty pieces included; the rest after
// the last delimiter is always the last piece. An empty text or delimiter set gives the whole
// text as the one piece.
std::vector<std::string> SplitByDelimiters(std::string_view text, std::string_view delimiters);

// The integer that the text starts with: leading white space skipped, an optional sign, then
// decimal digits up to the first other character; 0 when there are none. Values beyond the
// 64-bit range are clamped to its ends.
int64_t LeadingIntegerValue(std::string_view text);
// Start of an occurrence of pattern in s (occurrences may overlap): n < 0 the last, n 0 or 1
// the first, larger n the n-th. nullopt when either text is empty or there is no such one.
std::optional<size_t> FindNthSubstring(std::string_view s, std::string_view pattern, int n);

// The first n bytes of s, ending early at a 0 byte; nullopt for n < 1.
std::optional<std::string> CopyStringN(std::string_view s, int n);
