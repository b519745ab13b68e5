/*
 * Keeps one process-wide lookup behind a mutex, and fills the placeholders of format texts.
 */
#include "LocalizedText.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<const TextLookupFn> g_lookup;
}  // namespace

void SetTextLookup(TextLookupFn lookup) {
    // An empty function is stored as null, which LocalizedText takes as no lookup.
    auto next = lookup ? std::make_shared<const TextLookupFn>(std::move(lookup)) : nullptr;
    std::lock_guard lock(g_mutex);
    g_lookup = std::move(next);
}

std::string LocalizedText(std::string_view key) {
    std::shared_ptr<const TextLookupFn> lookup;
    {
        std::lock_guard lock(g_mutex);
        lookup = g_lookup;
    }
    if (!lookup) return std::string(key);
    // Called outside the lock, so the lookup may itself call SetTextLookup; the local pointer
    // keeps it alive if it is replaced meanwhile.
    return (*lookup)(key);
}

std::string FillPlaceholders(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // Optional positional index "N$", then length modifiers, then one conversion letter.
        size_t j = i + 1;
        size_t index = next;
        size_t digits = j;
        while (digits < format.size() && std::isdigit(static_cast<unsigned char>(format[digits]))) ++digits;
        if (digits > j && digits < format.size() && format[digits] == '$') {
            // An index too large to hold names no value: its place stays empty.
            size_t parsed = 0;
            const auto [end, ec] = std::from_chars(format.data() + j, format.data() + digits, parsed);
            // "%2$@" gives index 1; zero or overflow gives values.size(), which the bounds check
            // below leaves empty. Positional placeholders do not advance next, so "%2$@ %@" with
            // a, b gives "b a".
            index = (ec == std::errc() && parsed > 0) ? parsed - 1 : values.size();
            j = digits + 1;
        } else {
            ++next;
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'q' ||
                                     format[j] == 'z' || format[j] == '.' ||
                                     std::isdigit(static_cast<unsigned char>(format[j]))))
            ++j;
        if (j >= format.size()) {  // a lone '%' at the end stays as written
            out.append(format.substr(i));
            break;
        }
        if (index < values.size()) out.append(values[index]);
        // j stands on the conversion letter, and the loop's ++i steps past it: in "%1$lld" it is
        // 5, the d.
        i = j;
    }
    return out;
}
