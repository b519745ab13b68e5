#include "MatroskaTracks.h"

#include <algorithm>
#include <array>

#include "ContainerWalk.h"
#include "RawFile.h"

// A Matroska file is a tree of elements: an ID (1 to 4 bytes, its length told by the first set
// bit of its first byte, the marker kept), a size (1 to 8 bytes, told the same way, the marker
// dropped; all value bits set: unknown, to the end of what holds it) and the body.
//   element (ID)                | holds
//   EBML header (1A 45 DF A3)   | the file's first element
//   Segment (18 53 80 67)       | SeekHead, Info, Tracks, Cluster, Cues, ... (its "children")
//   SeekHead (11 4D 9B 74)      | Seek (4D BB): SeekID (53 AB, an element's ID as bytes),
//                               | SeekPosition (53 AC: its offset from the Segment's body)
//   Tracks (16 54 AE 6B)        | TrackEntry (AE): Video (E0): PixelWidth (B0), PixelHeight (BA),
//                               | each an unsigned integer of 1 to 8 bytes, big-endian
//   Cluster (1F 43 B6 75)       | the frames
// Rules: M1. an element whose ID or size cannot be read, or that reaches past what holds it,
// makes the tracks unreadable, and so do more than kMaxElements elements in one element walked;
// M2. the Tracks element is looked for among the Segment's children up to its first Cluster or
// element of unknown size, else where the first SeekHead places it; without one the tracks are
// unreadable; M3. every PixelWidth and PixelHeight of the track entries' Video elements declares a
// size (one missing: 0, nothing declared); more than kMaxTracks entries make the tracks unreadable.

namespace MatroskaTracks {

namespace {

constexpr size_t kMaxElements = 256;
constexpr size_t kMaxTracks = 16;
constexpr uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kSeekHead = 0x114D9B74, kSeek = 0x4DBB,
                   kSeekId = 0x53AB, kSeekPosition = 0x53AC, kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                   kVideo = 0xE0, kPixelWidth = 0xB0, kPixelHeight = 0xBA, kCluster = 0x1F43B675;

struct Element {
    uint32_t id = 0;
    uint64_t body = 0, end = 0;
    bool unknownSize = false;
};

// A variable-length number at `bytes`: its length (1 to `most`) from the first set bit, and its
// value with the marker kept or dropped; nothing when no bit is set within `most` bytes.
std::optional<std::pair<size_t, uint64_t>> Number(std::span<const uint8_t> bytes, size_t most, bool keepMarker) {
    if (bytes.empty() || bytes[0] == 0) return std::nullopt;
    size_t length = 1;
    while (!(bytes[0] & (0x80 >> (length - 1)))) ++length;
    if (length > most || length > bytes.size()) return std::nullopt;
    uint64_t value = keepMarker ? bytes[0] : bytes[0] & (0xFF >> length);
    for (size_t i = 1; i < length; ++i) value = value << 8 | bytes[i];
    return std::pair{length, value};
}

// The element at `at` of a holder that ends at `end` (rule M1).
std::optional<Element> ElementAt(const RawFile& file, uint64_t at, uint64_t end) {
    std::array<uint8_t, 12> bytes{};
    const size_t got = size_t(std::min<uint64_t>(bytes.size(), end - at));
    if (!file.ReadAt(at, std::span(bytes.data(), got))) return std::nullopt;
    const std::span<const uint8_t> head(bytes.data(), got);
    const auto id = Number(head, 4, true);
    if (!id) return std::nullopt;
    const auto size = Number(head.subspan(id->first), 8, false);
    if (!size) return std::nullopt;
    Element element;
    element.id = uint32_t(id->second);
    element.body = at + id->first + size->first;
    element.unknownSize = size->second == (uint64_t(1) << (7 * size->first)) - 1;
    if (element.body > end) return std::nullopt;
    if (element.unknownSize) {
        element.end = end;
    } else {
        if (size->second > end - element.body) return std::nullopt;
        element.end = element.body + size->second;
    }
    return element;
}

// The elements of [begin, end), each handed to `visit` until it answers false; false when one is
// damaged or there are more than kMaxElements (rule M1).
template <class Visit>
bool Walk(const RawFile& file, uint64_t begin, uint64_t end, Visit&& visit) {
    return ContainerWalk::Walk(
               begin, end, kMaxElements, [&](uint64_t at, uint64_t until) { return ElementAt(file, at, until); },
               visit) != ContainerWalk::End::Cut;
}

std::optional<uint64_t> Unsigned(const RawFile& file, const Element& element) {
    const uint64_t size = element.end - element.body;  // 0: the value 0
    if (size > 8) return std::nullopt;
    std::array<uint8_t, 8> bytes{};
    if (!file.ReadAt(element.body, std::span(bytes.data(), size_t(size)))) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// Where the first Seek of the SeekHead that names Tracks places it (rule M2).
std::optional<uint64_t> TracksPosition(const RawFile& file, const Element& seekHead) {
    std::optional<uint64_t> position;
    Walk(file, seekHead.body, seekHead.end, [&](const Element& seek) {
        if (seek.id != kSeek) return true;
        std::optional<uint64_t> id, at;
        Walk(file, seek.body, seek.end, [&](const Element& field) {
            if (field.id == kSeekId) id = Unsigned(file, field);
            if (field.id == kSeekPosition) at = Unsigned(file, field);
            return true;
        });
        if (id == kTracks && at) position = at;
        return !position;
    });
    return position;
}

// The sizes of a Video element (rule M3).
bool VideoSize(const RawFile& file, const Element& video, std::vector<VideoFrame>& frames) {
    VideoFrame frame;
    bool read = true;
    const bool whole = Walk(file, video.body, video.end, [&](const Element& field) {
        if (field.id == kPixelWidth || field.id == kPixelHeight) {
            const auto value = Unsigned(file, field);
            read = value.has_value();
            (field.id == kPixelWidth ? frame.width : frame.height) = value.value_or(0);
        }
        return read;
    });
    if (frame.width > 0 && frame.height > 0) frames.push_back(frame);
    return whole && read;
}

VideoFrames TrackSizes(const RawFile& file, const Element& tracks) {
    std::vector<VideoFrame> frames;
    size_t entries = 0;
    bool read = true;
    const bool whole = Walk(file, tracks.body, tracks.end, [&](const Element& entry) {
        if (entry.id != kTrackEntry) return true;
        read = ++entries <= kMaxTracks && Walk(file, entry.body, entry.end, [&](const Element& field) {
                   if (field.id == kVideo) read = VideoSize(file, field, frames);
                   return read;
               }) && read;
        return read;
    });
    if (!whole || !read) return std::nullopt;
    return frames;
}

}  // namespace

VideoFrames Frames(const RawFile& file) {
    std::optional<Element> segment;
    const bool top = Walk(file, 0, file.Size(), [&](const Element& element) {
        if (element.id == kSegment) segment = element;
        return !segment;
    });
    const auto first = ElementAt(file, 0, file.Size());
    if (!top || !segment || !first || first->id != kEbml) return std::nullopt;
    std::optional<Element> tracks, seekHead;
    const bool read = Walk(file, segment->body, segment->end, [&](const Element& child) {  // rule M2
        if (child.id == kTracks) tracks = child;
        if (child.id == kSeekHead && !seekHead) seekHead = child;
        return !tracks && child.id != kCluster && !child.unknownSize;
    });
    if (!tracks && seekHead) {
        const auto position = TracksPosition(file, *seekHead);
        if (position && *position < segment->end - segment->body) {
            const auto element = ElementAt(file, segment->body + *position, segment->end);
            if (element && element->id == kTracks) tracks = element;
        }
    }
    if (!read || !tracks) return std::nullopt;
    return TrackSizes(file, *tracks);
}

}  // namespace MatroskaTracks
