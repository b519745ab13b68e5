#include "BplistFileInfoReader.h"

#include <array>

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
constexpr uint8_t kKindInteger = 0x1;
constexpr uint8_t kKindAscii = 0x5;
constexpr uint8_t kKindArray = 0xA;
constexpr uint8_t kKindDict = 0xD;

constexpr std::array<std::string_view, 1> kTopKeys = {"$objects"};
constexpr std::array<std::string_view, 4> kFileKeys = {"Size", "LastModified", "LastStatusChange", "Birth"};

}  // namespace

BplistFileInfoResult BplistFileInfoReader::Read(std::span<const uint8_t> blob) {
    return BplistFileInfoReader(blob).Run();
}

int BplistFileInfoReader::ReadTrailer() {
    ByteReader r(m_blob);
    const auto magic = r.TakeText(kMagic.size());
    if (!magic || *magic != kMagic || m_blob.size() < kMagic.size() + 1 + kTrailerSize) return 1;
    const size_t trailerAt = m_blob.size() - kTrailerSize;
    r.Seek(trailerAt + 6);
    m_offsetSize = *r.U8();
    m_refSize = *r.U8();
    m_objectCount = *r.U64();
    m_topObject = *r.U64();
    const uint64_t tableAt = *r.U64();
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) return 2;
    if (m_objectCount == 0 || m_topObject >= m_objectCount) return 2;
    // rule 3, written so that nothing overflows: k×S <= N-32-T
    if (tableAt < kMagic.size() || tableAt > trailerAt) return 3;
    if (m_objectCount > (trailerAt - tableAt) / m_offsetSize) return 3;
    m_offsetTable = size_t(tableAt);
    return 0;
}

std::optional<size_t> BplistFileInfoReader::ObjectOffset(uint64_t ref) const {
    if (ref >= m_objectCount) return std::nullopt;
    ByteReader r(m_blob, m_offsetTable + size_t(ref) * m_offsetSize);
    const auto offset = r.UIntBE(m_offsetSize);
    if (!offset || *offset < kMagic.size() || *offset >= m_offsetTable) return std::nullopt;
    return size_t(*offset);
}

std::optional<uint64_t> BplistFileInfoReader::RefAt(size_t at) const {
    ByteReader r(m_blob.first(m_offsetTable), at);
    if (r.Position() != at) return std::nullopt;
    return r.UIntBE(m_refSize);
}

std::optional<BplistFileInfoReader::Container> BplistFileInfoReader::OpenContainer(uint64_t ref, uint8_t kind,
                                                                                   int refsPerEntry,
                                                                                   int& failedRule) const {
    const auto at = ObjectOffset(ref);
    if (!at) {
        failedRule = 4;
        return std::nullopt;
    }
    ByteReader r(m_blob.first(m_offsetTable), *at);
    const uint8_t marker = *r.U8();  // rule 4 keeps the offset below the table, so one byte is there
    if ((marker >> 4) != kind) {
        failedRule = 6;
        return std::nullopt;
    }
    uint64_t count = marker & 0x0F;
    if (count == 0x0F) {  // extended count: an integer object follows
        const auto intMarker = r.U8();
        if (!intMarker || (*intMarker >> 4) != kKindInteger || (*intMarker & 0x0F) > 3) {
            failedRule = 5;
            return std::nullopt;
        }
        const auto value = r.UIntBE(size_t(1) << (*intMarker & 0x0F));
        if (!value) {
            failedRule = 5;
            return std::nullopt;
        }
        count = *value;
    }
    const uint64_t refsPerItem = uint64_t(refsPerEntry) * m_refSize;
    if (count > r.Remaining() / refsPerItem) {  // rule 5: the references fit before the offset table
        failedRule = 5;
        return std::nullopt;
    }
    return Container{count, r.Position()};
}

std::optional<std::string_view> BplistFileInfoReader::AsciiString(uint64_t ref) const {
    const auto at = ObjectOffset(ref);
    if (!at) return std::nullopt;
    ByteReader r(m_blob.first(m_offsetTable), *at);
    const uint8_t marker = *r.U8();
    if ((marker >> 4) != kKindAscii) return std::nullopt;
    uint64_t length = marker & 0x0F;
    if (length == 0x0F) {
        const auto intMarker = r.U8();
        if (!intMarker || (*intMarker >> 4) != kKindInteger || (*intMarker & 0x0F) > 3) return std::nullopt;
        const auto value = r.UIntBE(size_t(1) << (*intMarker & 0x0F));
        if (!value) return std::nullopt;
        length = *value;
    }
    if (length > r.Remaining()) return std::nullopt;
    return r.TakeText(size_t(length));
}

std::optional<int64_t> BplistFileInfoReader::Integer(uint64_t ref) const {
    const auto at = ObjectOffset(ref);
    if (!at) return std::nullopt;
    ByteReader r(m_blob.first(m_offsetTable), *at);
    const uint8_t marker = *r.U8();
    if ((marker >> 4) != kKindInteger || (marker & 0x0F) > 3) return std::nullopt;
    const auto value = r.UIntBE(size_t(1) << (marker & 0x0F));
    if (!value) return std::nullopt;
    return int64_t(*value);  // 8-byte integers are two's complement
}

int BplistFileInfoReader::FindKeys(const Container& dict, std::span<const std::string_view> keys,
                                   std::span<std::optional<uint64_t>> found) const {
    const size_t valuesAt = dict.refsAt + size_t(dict.count) * m_refSize;
    size_t missing = keys.size();
    for (uint64_t i = 0; i < dict.count && missing > 0; ++i) {
        const auto keyRef = RefAt(dict.refsAt + size_t(i) * m_refSize);
        if (!keyRef) return 5;
        const auto key = AsciiString(*keyRef);
        if (!key) return *keyRef < m_objectCount && ObjectOffset(*keyRef) ? 7 : 4;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (found[k] || *key != keys[k]) continue;
            const auto valueRef = RefAt(valuesAt + size_t(i) * m_refSize);
            if (!valueRef) return 5;
            found[k] = *valueRef;
            --missing;
        }
    }
    return 0;
}

BplistFileInfoResult BplistFileInfoReader::Run() {
    BplistFileInfoResult result;
    if ((result.nFailedRule = ReadTrailer()) != 0) return result;

    auto top = OpenContainer(m_topObject, kKindDict, 2, result.nFailedRule);
    if (!top) return result;
    std::array<std::optional<uint64_t>, 1> objectsRef;
    if ((result.nFailedRule = FindKeys(*top, kTopKeys, objectsRef)) != 0) return result;
    if (!objectsRef[0]) {
        result.nFailedRule = 6;
        return result;
    }
    auto objects = OpenContainer(*objectsRef[0], kKindArray, 1, result.nFailedRule);
    if (!objects) return result;
    if (objects->count < 2) {
        result.nFailedRule = 6;
        return result;
    }
    const auto fileRef = RefAt(objects->refsAt + m_refSize);
    if (!fileRef) {
        result.nFailedRule = 5;
        return result;
    }
    auto file = OpenContainer(*fileRef, kKindDict, 2, result.nFailedRule);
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
