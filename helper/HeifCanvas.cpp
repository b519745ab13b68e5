#include "HeifCanvas.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "IsoBoxHead.h"

// Boxes as IsoBoxHead reads them (big-endian: size, type, the 64-bit size when the size is 1); a
// full box's body begins with version (1) and flags (3).
//   meta (full, top level)  | its boxes: iinf, iloc, idat, ...
//   iinf (full)             | entry count (v0: 2, else 4), then infe boxes
//   infe (full, v2 / v3)    | item ID (v2: 2, v3: 4), protection index (2), item type (4)
//   iloc (full, v0 / 1 / 2) | offset size << 4 | length size (1); base offset size << 4 | index
//                           | size (v1, v2; else reserved) (1); item count (v2: 4, else 2); per
//                           | item: ID (v2: 4, else 2), construction method (v1, v2: 2, its low 4
//                           | bits), data reference index (2), base offset, extent count (2);
//                           | per extent: index (v1, v2), offset, length (0: to the end)
//   idat                    | the data of items of construction method 1
// A grid's data: version (1), flags (1; bit 0: 32-bit sizes), rows - 1 (1), columns - 1 (1),
// width, height (2 or 4 each). An overlay's ("iovl"): version (1), flags (1; bit 0 as above),
// fill colour (8), width, height (2 or 4 each), then its pictures' offsets.
// Rules: H1. a box that reaches past what holds it, or a walk of more than kMaxBoxes boxes, makes
// the file unreadable; H2. the meta box is looked for among the first kMaxBoxes top-level boxes,
// whatever follows it; H3. every grid and overlay item must be located by iloc, its data lying in
// the file (method 0) or in idat (method 1), read in its extents' order (at most kMaxExtents),
// or the file is unreadable.

namespace HeifCanvas {

namespace {

constexpr size_t kMaxBoxes = 4096;
constexpr size_t kDescriptorBytes = 18;  // an overlay's sizes, 32-bit, end there (a grid's before)
constexpr uint64_t kMaxExtents = 64;     // of a derived item's data

struct Box {
    std::string_view type;
    std::span<const uint8_t> body;
};

// The boxes of `bytes` in order, up to the first of type `stop` when one is given; nothing when a
// box before it reaches past the end, or there are too many (rule H1).
std::optional<std::vector<Box>> Boxes(std::span<const uint8_t> bytes, std::string_view stop = {}) {
    std::vector<Box> boxes;
    ByteReader reader(bytes);
    while (!reader.AtEnd() && (boxes.empty() || boxes.back().type != stop)) {
        if (boxes.size() == kMaxBoxes) return std::nullopt;
        const auto head = ReadIsoBoxHead(reader, reader.Remaining());
        if (!head) return std::nullopt;
        boxes.push_back({head->type, *reader.Take(size_t(head->bodySize))});
    }
    return boxes;
}

const Box* Find(const std::vector<Box>& boxes, std::string_view type) {
    for (const Box& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// A full box's version, the reader then at its content.
std::optional<uint8_t> Version(ByteReader& reader) {
    const auto version = reader.U8();
    if (!version || !reader.Skip(3)) return std::nullopt;
    return version;
}

// Item ID -> item type, of every grid and overlay item.
std::optional<std::map<uint32_t, std::string_view>> DerivedItems(const Box& iinf) {
    ByteReader reader(iinf.body);
    const auto version = Version(reader);
    if (!version || !reader.Skip(*version == 0 ? 2 : 4)) return std::nullopt;
    const auto entries = Boxes(reader.Bytes().subspan(reader.Position()));
    if (!entries) return std::nullopt;
    std::map<uint32_t, std::string_view> items;
    for (const Box& infe : *entries) {
        if (infe.type != "infe") continue;
        ByteReader entry(infe.body);
        const auto entryVersion = Version(entry);
        if (!entryVersion) return std::nullopt;
        if (*entryVersion < 2) continue;  // no item type: no picture
        const auto id = entry.UIntBE(*entryVersion == 2 ? 2 : 4);
        const auto type = entry.Skip(2) ? entry.TakeText(4) : std::nullopt;
        if (!id || !type) return std::nullopt;
        if (*type == "grid" || *type == "iovl") items[uint32_t(*id)] = *type;
    }
    return items;
}

bool FieldSize(unsigned size) { return size == 0 || size == 4 || size == 8; }

std::optional<uint64_t> Field(ByteReader& reader, unsigned size) { return size == 0 ? 0 : reader.UIntBE(size); }

// The first bytes of the data of one derived item, from its extents (rule H3); the reader stands
// at its first extent.
std::optional<std::vector<uint8_t>> Descriptor(ByteReader& reader, uint64_t extents, unsigned indexSize,
                                               unsigned offsetSize, unsigned lengthSize, uint64_t method,
                                               uint64_t base, std::span<const uint8_t> file,
                                               std::span<const uint8_t> idat) {
    if (method > 1 || extents > kMaxExtents) return std::nullopt;
    const std::span<const uint8_t> source = method == 0 ? file : idat;
    std::vector<uint8_t> data;
    for (uint64_t e = 0; e < extents; ++e) {
        const auto index = Field(reader, indexSize);
        const auto offset = Field(reader, offsetSize);
        const auto length = Field(reader, lengthSize);
        if (!index || !offset || !length) return std::nullopt;
        const uint64_t at = base + *offset;
        if (at < base || at > source.size() || *length > source.size() - at) return std::nullopt;
        const uint64_t available = *length == 0 ? source.size() - at : *length;  // 0: to the end
        const uint64_t taken = std::min<uint64_t>(available, kDescriptorBytes - std::min(data.size(), kDescriptorBytes));
        data.insert(data.end(), source.begin() + ptrdiff_t(at), source.begin() + ptrdiff_t(at + taken));
    }
    return data;
}

// The first bytes of each derived item's data, from iloc (rule H3).
std::optional<std::map<uint32_t, std::vector<uint8_t>>> Descriptors(const Box& iloc, std::span<const uint8_t> file,
                                                                    std::span<const uint8_t> idat,
                                                                    const std::map<uint32_t, std::string_view>& items) {
    ByteReader reader(iloc.body);
    const auto version = Version(reader);
    const auto sizes = reader.U8();
    const auto baseAndIndex = reader.U8();
    if (!version || *version > 2 || !sizes || !baseAndIndex) return std::nullopt;
    const unsigned offsetSize = *sizes >> 4, lengthSize = *sizes & 0x0F, baseSize = *baseAndIndex >> 4;
    const unsigned indexSize = *version == 0 ? 0 : *baseAndIndex & 0x0F;
    if (!FieldSize(offsetSize) || !FieldSize(lengthSize) || !FieldSize(baseSize) || !FieldSize(indexSize)) return std::nullopt;
    const auto count = reader.UIntBE(*version == 2 ? 4 : 2);
    if (!count) return std::nullopt;
    std::map<uint32_t, std::vector<uint8_t>> found;
    for (uint64_t i = 0; i < *count; ++i) {
        const auto id = reader.UIntBE(*version == 2 ? 4 : 2);
        const std::optional<uint64_t> method = *version == 0 ? std::optional<uint64_t>(0) : reader.UIntBE(2);
        const auto base = reader.Skip(2) ? Field(reader, baseSize) : std::nullopt;
        const auto extents = reader.U16();
        if (!id || !method || !base || !extents) return std::nullopt;
        if (!items.count(uint32_t(*id))) {  // passed over whole, however many extents it has
            if (!reader.Skip(size_t(*extents) * (indexSize + offsetSize + lengthSize))) return std::nullopt;
            continue;
        }
        auto data = Descriptor(reader, *extents, indexSize, offsetSize, lengthSize, *method & 0x0F, *base, file, idat);
        if (!data) return std::nullopt;
        found[uint32_t(*id)] = std::move(*data);
    }
    return found;
}

// The canvas a grid's or an overlay's data declares.
std::optional<QSize> Canvas(std::string_view type, const std::vector<uint8_t>& data) {
    ByteReader reader(data);
    const auto version = reader.U8();
    const auto flags = reader.U8();
    if (!version || !flags || !reader.Skip(type == "grid" ? 2 : 8)) return std::nullopt;
    const size_t size = *flags & 1 ? 4 : 2;
    const auto width = reader.UIntBE(size);
    const auto height = reader.UIntBE(size);
    if (!width || !height || *width > uint64_t(INT_MAX) || *height > uint64_t(INT_MAX)) return std::nullopt;
    return QSize(int(*width), int(*height));
}

}  // namespace

std::optional<QSize> Largest(std::span<const uint8_t> file) {
    const auto top = Boxes(file, "meta");  // rule H2
    if (!top) return std::nullopt;
    const Box* meta = Find(*top, "meta");
    if (!meta) return std::nullopt;
    ByteReader metaReader(meta->body);
    if (!Version(metaReader)) return std::nullopt;
    const auto boxes = Boxes(meta->body.subspan(metaReader.Position()));
    if (!boxes) return std::nullopt;
    const Box* iinf = Find(*boxes, "iinf");
    if (!iinf) return std::nullopt;
    const auto items = DerivedItems(*iinf);
    if (!items) return std::nullopt;
    if (items->empty()) return QSize();
    const Box* iloc = Find(*boxes, "iloc");
    const Box* idat = Find(*boxes, "idat");
    if (!iloc) return std::nullopt;
    const auto data = Descriptors(*iloc, file, idat ? idat->body : std::span<const uint8_t>(), *items);
    if (!data || data->size() != items->size()) return std::nullopt;  // rule H3
    QSize largest(0, 0);
    for (const auto& [id, type] : *items) {
        const auto canvas = Canvas(type, data->at(id));
        if (!canvas) return std::nullopt;
        if (qint64(canvas->width()) * canvas->height() >= qint64(largest.width()) * largest.height()) largest = *canvas;
    }
    return largest;
}

}  // namespace HeifCanvas
