#include "BplistFileInfoReader.h"

#include <array>

namespace {

using Table = BplistObjectTable;

constexpr std::array<std::string_view, 1> kTopKeys = {"$objects"};
constexpr std::array<std::string_view, 4> kFileKeys = {"Size", "LastModified", "LastStatusChange", "Birth"};

}  // namespace

BplistFileInfoResult BplistFileInfoReader::Read(std::span<const uint8_t> blob) {
    BplistFileInfoResult result;
    const auto table = Table::Read(blob, result.nFailedRule);
    if (!table) return result;
    return BplistFileInfoReader(*table).Run();
}

std::optional<BplistFileInfoReader::Container> BplistFileInfoReader::OpenContainer(uint64_t ref, uint8_t kind,
                                                                                   int refsPerEntry,
                                                                                   int& failedRule) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object) {
        failedRule = 4;
        return std::nullopt;
    }
    if (object->kind != kind) {
        failedRule = 6;
        return std::nullopt;
    }
    const auto count = m_table.CountOf(*object);
    const uint64_t refsPerItem = uint64_t(refsPerEntry) * m_table.RefSize();
    // rule 5: the references fit before the offset table
    if (!count || count->value > (m_table.ObjectArea().size() - count->payloadAt) / refsPerItem) {
        failedRule = 5;
        return std::nullopt;
    }
    return Container{count->value, count->payloadAt};
}

std::optional<std::string_view> BplistFileInfoReader::AsciiString(uint64_t ref) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object || object->kind != Table::kKindAscii) return std::nullopt;
    const auto length = m_table.CountOf(*object);
    if (!length) return std::nullopt;
    ByteReader r(m_table.ObjectArea(), length->payloadAt);
    if (length->value > r.Remaining()) return std::nullopt;
    return r.TakeText(size_t(length->value));
}

std::optional<int64_t> BplistFileInfoReader::Integer(uint64_t ref) const {
    const auto object = m_table.ObjectAt(ref);
    if (!object || object->kind != Table::kKindInteger || object->nibble > 3) return std::nullopt;
    ByteReader r(m_table.ObjectArea(), object->afterMarker);
    const auto value = r.UIntBE(size_t(1) << object->nibble);
    if (!value) return std::nullopt;
    return int64_t(*value);  // 8-byte integers are two's complement
}

int BplistFileInfoReader::FindKeys(const Container& dict, std::span<const std::string_view> keys,
                                   std::span<std::optional<uint64_t>> found) const {
    const size_t refSize = m_table.RefSize();
    const size_t valuesAt = dict.refsAt + size_t(dict.count) * refSize;
    size_t missing = keys.size();
    for (uint64_t i = 0; i < dict.count && missing > 0; ++i) {
        const auto keyRef = m_table.RefAt(dict.refsAt + size_t(i) * refSize);
        if (!keyRef) return 5;
        const auto key = AsciiString(*keyRef);
        if (!key) return m_table.ObjectOffset(*keyRef) ? 7 : 4;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (found[k] || *key != keys[k]) continue;
            const auto valueRef = m_table.RefAt(valuesAt + size_t(i) * refSize);
            if (!valueRef) return 5;
            found[k] = *valueRef;
            --missing;
        }
    }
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
    auto objects = OpenContainer(*objectsRef[0], Table::kKindArray, 1, result.nFailedRule);
    if (!objects) return result;
    if (objects->count < 2) {
        result.nFailedRule = 6;
        return result;
    }
    const auto fileRef = m_table.RefAt(objects->refsAt + m_table.RefSize());
    if (!fileRef) {
        result.nFailedRule = 5;
        return result;
    }
    auto file = OpenContainer(*fileRef, Table::kKindDict, 2, result.nFailedRule);
    if (!file) return result;
    std::array<std::optional<uint64_t>, kFileKeys.size()> valueRefs;
    if ((result.nFailedRule = FindKeys(*file, kFileKeys, valueRefs)) != 0) return result;

    std::array<int64_t, kFileKeys.size()> values{};
    for (size_t k = 0; k < values.size(); ++k) {
        if (!valueRefs[k]) continue;  // a missing key reads as 0
        const auto value = Integer(*valueRefs[k]);
        if (!value) {
            result.nFailedRule = 8;
            return result;
        }
        values[k] = *value;
    }
    result.info = {uint64_t(values[0]), values[1], values[2], values[3]};
    return result;
}
