/*
 * Reads four numbers about a file out of a binary property list by following references instead of
 * decoding the whole list. Read has BplistObjectTable check the layout, then Run walks from the
 * top dictionary to "$objects", to its element 1, and to the values there. OpenContainer proves
 * that a container's references fit before FindKeys or Run steps through them, so it must come
 * first. A broken container or key ends the walk with a rule number, while an unreadable value
 * only leaves its field at the default.
 */
#include "BplistFileInfoReader.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using Table = BplistObjectTable;

constexpr std::string_view kSignature = "bplist00";
constexpr uint8_t kKindReal = 0x2;
constexpr std::array<std::string_view, 1> kTopKeys = {"$objects"};
// Run takes the values by their position in this list, so a new order here needs the same change
// there. The longest name, LastStatusChange, has 16 characters, just what a KeyBuffer holds.
constexpr std::array<std::string_view, 4> kFileKeys = {"Size", "LastModified", "LastStatusChange", "Birth"};
// What a UTF-16 key that can be no key wanted here reads as (no key holds a control character).
constexpr char kNoKey[] = "\x01";

// Whether a key's text, up to its first NUL (where libplist's text ends), is the wanted key.
bool KeyMatches(std::string_view key, std::string_view wanted) {
    // A longer key matches only when a NUL stands right after the wanted text: "Size", NUL, "x"
    // matches "Size", but "Sizes" does not.
    if (key.size() == wanted.size()) return key == wanted;
    return key.size() > wanted.size() && key[wanted.size()] == '\0' && key.starts_with(wanted);
}

}  // namespace

BplistFileInfoResult BplistFileInfoReader::Read(std::span<const uint8_t> blob) {
    BplistFileInfoResult result;
    // Set before the table is checked, so bytes with the signature count as binary even when a
    // later rule rejects them. The length test keeps memcmp inside a short blob.
    result.bBinary = blob.size() >= kSignature.size() && std::memcmp(blob.data(), kSignature.data(), kSignature.size()) == 0;
    const auto table = Table::Read(blob, result.nFailedRule);
    if (!table) return result;
    BplistFileInfoResult read = BplistFileInfoReader(*table).Run();
    read.bBinary = true;
    return read;
}

std::optional<BplistFileInfoReader::Container> BplistFileInfoReader::OpenContainer(uint64_t ref, uint8_t kind,
                                                                                   int refsPerEntry, int& failedRule,
                                                                                   bool orSet) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object) {
        failedRule = 4;
        return std::nullopt;
    }
    if (object->kind != kind && !(orSet && object->kind == Table::kKindSet)) {
        failedRule = 6;
        return std::nullopt;
    }
    const auto count = m_table.CountOf(*object);
    // Dividing the room left avoids a product that a huge count could overflow. With 60 bytes left
    // and 2-byte references a dictionary entry takes 4 bytes, so 15 entries pass and 16 fail.
    // FindKeys relies on this bound for its own offsets.
    const uint64_t refsPerItem = uint64_t(refsPerEntry) * m_table.RefSize();
    // rule 5: the references fit before the offset table
    if (!count || count->value > (m_table.ObjectArea().size() - count->payloadAt) / refsPerItem) {
        failedRule = 5;
        return std::nullopt;
    }
    return Container{count->value, count->payloadAt};
}

std::optional<std::string_view> BplistFileInfoReader::KeyText(uint64_t ref, KeyBuffer& buffer) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object || (object->kind != Table::kKindAscii && object->kind != Table::kKindUtf16)) return std::nullopt;
    const auto length = m_table.CountOf(*object);
    if (!length) return std::nullopt;
    ByteReader r(m_table.ObjectArea(), length->payloadAt);
    if (object->kind == Table::kKindAscii) {
        if (length->value > r.Remaining()) return std::nullopt;
        return r.TakeText(size_t(length->value));  // its first NUL is looked for by KeyMatches
    }
    // The room is halved, not the length doubled, since doubling a huge length could wrap around
    // and pass.
    if (length->value > r.Remaining() / 2) return std::nullopt;
    // UTF-16: ASCII units up to the first NUL; a longer text, or one with another character,
    // equals no key wanted here: it reads as the buffer's sentinel.
    size_t n = 0;
    for (uint64_t i = 0; i < length->value; ++i) {
        const uint16_t unit = *r.U16();  // fits: checked above
        if (unit == 0) break;
        // The NUL test above comes first, so a key of 16 characters followed by a NUL still fits;
        // a 17th character before any NUL gives the sentinel.
        if (unit >= 0x80 || n == buffer.size()) return std::string_view(kNoKey);
        buffer[n++] = char(unit);
    }
    return std::string_view(buffer.data(), n);
}

std::optional<int64_t> BplistFileInfoReader::Number(uint64_t ref) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object) return std::nullopt;
    ByteReader r(m_table.ObjectArea(), object->afterMarker);
    if (object->kind == Table::kKindInteger && object->nibble <= 4) {
        // 16 bytes: libplist keeps the last 8 (8-byte integers are two's complement).
        if (object->nibble == 4 && !r.Skip(8)) return std::nullopt;
        // The low nibble is the exponent of the size: 0 to 3 give 1, 2, 4 and 8 bytes. A nibble of
        // 4 is capped to 3, because the first 8 of its 16 bytes were skipped above.
        const auto value = r.UIntBE(size_t(1) << std::min<uint8_t>(object->nibble, 3));
        if (!value) return std::nullopt;
        return int64_t(*value);
    }
    if (object->kind == kKindReal && (object->nibble == 2 || object->nibble == 3)) {
        const auto bits = r.UIntBE(size_t(1) << object->nibble);
        if (!bits) return std::nullopt;
        const double v = object->nibble == 2 ? double(std::bit_cast<float>(uint32_t(*bits))) : std::bit_cast<double>(*bits);
        return ManifestWholeNumber(v);
    }
    return std::nullopt;
}

int BplistFileInfoReader::FindKeys(const Container& dict, std::span<const std::string_view> keys,
                                   std::span<std::optional<uint64_t>> found) const {
    const size_t refSize = m_table.RefSize();
    // The value references follow all the key references. With 3 entries, 2-byte references and
    // refsAt 20, the keys' lie at 20, 22 and 24 and the values' start at 26, so entry 1 pairs 22
    // with 28.
    const size_t valuesAt = dict.refsAt + size_t(dict.count) * refSize;
    size_t missing = keys.size();
    for (uint64_t i = 0; i < dict.count && missing > 0; ++i) {
        const auto keyRef = m_table.RefAt(dict.refsAt + size_t(i) * refSize);
        if (!keyRef) return 5;
        KeyBuffer buffer;
        const auto key = KeyText(*keyRef, buffer);
        // KeyText gives nullopt for a bad reference as well as for an object that is no readable
        // string; asking for the offset again tells rule 4 from rule 7.
        if (!key) return m_table.ObjectOffset(*keyRef) ? 7 : 4;
        for (size_t k = 0; k < keys.size(); ++k) {
            // A key already found is skipped, so the first of two duplicates stays and missing
            // drops once per wanted key.
            if (found[k] || !KeyMatches(*key, keys[k])) continue;
            const auto valueRef = m_table.RefAt(valuesAt + size_t(i) * refSize);
            if (!valueRef) return 5;
            found[k] = *valueRef;
            --missing;
        }
    }
    // Success does not mean that every key was found: the caller has to test each entry of found.
    return 0;
}

BplistFileInfoResult BplistFileInfoReader::Run() {
    BplistFileInfoResult result;
    auto top = OpenContainer(m_table.TopObject(), Table::kKindDict, 2, result.nFailedRule);
    if (!top) return result;
    std::array<std::optional<uint64_t>, 1> objectsRef;
    if ((result.nFailedRule = FindKeys(*top, kTopKeys, objectsRef)) != 0) return result;
    if (!objectsRef[0]) {
        result.nFailedRule = 6;
        return result;
    }
    auto objects = OpenContainer(*objectsRef[0], Table::kKindArray, 1, result.nFailedRule, true);
    if (!objects) return result;
    if (objects->count < 2) {
        result.nFailedRule = 6;
        return result;
    }
    // Element 1 lies one reference past the first; the count test above ensures that it exists.
    const auto fileRef = m_table.RefAt(objects->refsAt + m_table.RefSize());
    if (!fileRef) {
        result.nFailedRule = 5;
        return result;
    }
    auto file = OpenContainer(*fileRef, Table::kKindDict, 2, result.nFailedRule);
    if (!file) return result;
    std::array<std::optional<uint64_t>, kFileKeys.size()> valueRefs;
    if ((result.nFailedRule = FindKeys(*file, kFileKeys, valueRefs)) != 0) return result;

    std::array<std::optional<int64_t>, kFileKeys.size()> values;
    for (size_t k = 0; k < values.size(); ++k)
        if (valueRefs[k]) values[k] = Number(*valueRefs[k]);  // rule 8
    // Without a readable size the field keeps the default of ManifestFileInfo, whereas the times
    // below become 0.
    if (values[0]) result.info.nSize = uint64_t(*values[0]);
    result.info.nLastModified = values[1].value_or(0);
    result.info.nLastStatusChange = values[2].value_or(0);
    result.info.nBirth = values[3].value_or(0);
    return result;
}
