// LocalizedText: how the engine reaches the interface's language tables without Qt. The
// application installs a lookup (key -> text in the current language); without one the key
// itself is returned, as the interface does for a missing key. Thread-safe: the lookup is
// replaced atomically and may be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TextLookupFn = std::function<std::string(std::string_view key)>;

void SetTextLookup(TextLookupFn lookup);
std::string LocalizedText(std::string_view key);

// Fills "%@", "%d", "%s", "%ld", "%lld" and "%1$@"-style placeholders of a translated format in
// order with the given values. Never interprets the format as printf does: a missing value
// leaves the placeholder's place empty, extra values are ignored.
std::string FillPlaceholders(std::string_view format, const std::vector<std::string>& values);
