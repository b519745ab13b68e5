#include "MbdbReader.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<uint8_t, MbdbReader::kHeaderSize> kSignature = {'m', 'b', 'd', 'b', 0x05, 0x00};
constexpr size_t kFixedSize = 40;
constexpr uint16_t kNoString = 0xFFFF;
}  // namespace

MbdbReader::MbdbReader(std::span<const uint8_t> image)
    : m_reader(image, HasSignature(image) ? kHeaderSize : image.size()) {}

bool MbdbReader::HasSignature(std::span<const uint8_t> image) {
    return image.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), image.begin());
}

std::optional<std::string_view> MbdbReader::ReadString() {
    const auto length = m_reader.U16();
    if (!length) return std::nullopt;
    if (*length == kNoString) return std::string_view();
    return m_reader.TakeText(*length);  // rule 2: past the end -> nullopt
}

std::optional<MbdbEntry> MbdbReader::Next() {
    if (m_reader.AtEnd() || m_damageAt) return std::nullopt;
    m_recordStart = m_reader.Position();
    std::array<std::string_view, 5> strings;
    for (auto& s : strings) {
        auto text = ReadString();
        if (!text) return Damage();  // rule 2
        s = *text;
    }
    if (m_reader.Remaining() < kFixedSize) return Damage();  // rule 3
    m_reader.Skip(18);
    MbdbEntry entry;
    entry.nMtime = *m_reader.U32();
    entry.nAtime = *m_reader.U32();
    entry.nCtime = *m_reader.U32();
    entry.nSize = *m_reader.U64();
    m_reader.Skip(1);
    const uint8_t properties = *m_reader.U8();
    for (int i = 0; i < properties * 2; ++i)
        if (!ReadString()) return Damage();  // rule 4
    entry.sDomain = strings[0];
    entry.sRelativePath = strings[1];
    return entry;
}
