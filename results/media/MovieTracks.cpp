#include "MovieTracks.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
#include "ContainerWalk.h"
#include "IsoBoxHead.h"
#include "RawFile.h"

#include <algorithm>
#include <optional>
#include <string>

// Boxes as IsoBoxHead reads them (big-endian: size, type, the 64-bit size when the size is 1).
// Tracks: moov > trak > mdia > hdlr, whose body is version and flags (4), pre-defined (4), then
// the handler type (4): "vide" for pictures, "soun" for sound.
// Rules: 1. a box smaller than its head or reaching past what holds it ends the walk of what
// holds it; 2. the walk is bounded: at most kMaxTopBoxes top-level boxes, kMaxChildBoxes boxes
// in a box looked into, kMaxTracks tracks; boxes are read where they lie, a head at a time, and
// none is kept, whatever the size of the movie box; 3. a movie box without tracks is Unknown;
// 4. a track whose handler type cannot be read (no media or handler box, or a handler box too
// short) may be a picture; 5. without a picture track found, a walk that rule 1 or 2 ended, or
// a track of rule 4, leaves the movie Unknown.
// Data references: moov > trak > mdia > minf > dinf > dref, whose body is version and flags (4),
// the entry count (4), then one box per entry ("url ", "alis", ...) whose body begins with its
// version (1) and flags (3); flag 1 marks the data as lying in this very file.
// 6. A movie keeps its data in the file only when its movie box is found, holds one to
// kMaxTracks tracks, and in each track every box on the way to its data references reads whole
// (rules 1 and 2) and is the only one of its type where it lies, and the reference box, if any,
// holds exactly its count of entries, each marked by flag 1.
// Picture sizes: trak > tkhd, whose body is version (1) and flags (3), then (version 1: 8-byte
// times and duration) width and height (4 each, 16.16 fixed point) at 76 and 80 (version 1: 88
// and 92); and the sample descriptions of a picture track, trak > mdia > minf > stbl > stsd,
// whose body is version and flags (4), the entry count (4), then one box per entry, a picture's
// with width and height (2 each) at 24 and 26 of its body.
// 7. The sizes of a movie whose data is in the file: every track header's, and every sample
// description's of its tracks that may be pictures (rule 4); a track header or an entry too short
// to hold them, or a walk on the way to them that rule 1 or 2 ends, makes them unreadable.

namespace MovieTracks {

namespace {

constexpr size_t kMaxTopBoxes = 256;
constexpr size_t kMaxChildBoxes = 64;
constexpr uint64_t kHandlerEnd = 12;  // the handler type's end in a handler box's body
constexpr uint64_t kEntriesAt = 8;    // the first entry's offset in a data reference box's body
constexpr uint8_t kSelfContained = 1;  // the flag of an entry whose data lies in this file
constexpr uint64_t kTrackSizeAt = 76, kTrackSizeAtV1 = 88;  // in a track header's body
constexpr uint64_t kEntrySizeAt = 24;                       // in a picture sample entry's body

// A box of the file: its type and where its body lies.
struct Box {
    std::string type;
    uint64_t body = 0;  // offset of the body in the file
    uint64_t end = 0;   // offset just past the box
};

// Positioned reads of the file, counted into the reading.
class BoxFile {
public:
    BoxFile(const RawFile& file, Reading& reading) : m_file(file), m_reading(reading) {}

    bool ReadAt(uint64_t at, std::span<uint8_t> out) {
        m_reading.bytes += out.size();
        return m_file.ReadAt(at, out);
    }

    // The box at `at` of a holder that ends at `end`; nothing when it is damaged (rule 1).
    std::optional<Box> BoxAt(uint64_t at, uint64_t end) {
        uint8_t bytes[16] = {};
        const auto got = size_t(std::min<uint64_t>(sizeof bytes, end - at));
        if (!ReadAt(at, std::span(bytes, got))) return std::nullopt;
        ByteReader reader(std::span<const uint8_t>(bytes, got));
        const auto head = ReadIsoBoxHead(reader, end - at);  // rule 1
        if (!head) return std::nullopt;
        return Box{std::string(head->type), at + head->headSize, at + head->headSize + head->bodySize};
    }

private:
    const RawFile& m_file;
    Reading& m_reading;
};

using WalkEnd = ContainerWalk::End;

// Walks the boxes of [begin, end), at most maxBoxes of them, handing each to `visit` until it
// answers false (Stopped); Cut when a damaged box or the bound ended the walk (rules 1 and 2).
template <class Visit>
WalkEnd Walk(BoxFile& file, uint64_t begin, uint64_t end, size_t maxBoxes, Visit&& visit) {
    return ContainerWalk::Walk(
        begin, end, maxBoxes, [&](uint64_t at, uint64_t until) { return file.BoxAt(at, until); }, visit);
}

// The first box of the type in [begin, end), among its first maxBoxes boxes.
std::optional<Box> Find(BoxFile& file, uint64_t begin, uint64_t end, std::string_view type, size_t maxBoxes) {
    std::optional<Box> found;
    Walk(file, begin, end, maxBoxes, [&](const Box& box) {
        if (box.type == type) found = box;
        return !found;
    });
    return found;
}

// The track's handler type: that of the first handler box of its first media box; nothing when
// there is none, or it is too short to hold one (rule 4).
std::optional<std::string> HandlerType(BoxFile& file, const Box& trak) {
    const auto media = Find(file, trak.body, trak.end, "mdia", kMaxChildBoxes);
    if (!media) return std::nullopt;
    const auto handler = Find(file, media->body, media->end, "hdlr", kMaxChildBoxes);
    if (!handler || handler->end - handler->body < kHandlerEnd) return std::nullopt;
    uint8_t type[4] = {};
    if (!file.ReadAt(handler->body + kHandlerEnd - sizeof type, type)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(type), sizeof type);
}

// The movie box among the file's first top-level boxes (rules 1 and 2).
std::optional<Box> MovieBox(BoxFile& file, const RawFile& raw) { return Find(file, 0, raw.Size(), "moov", kMaxTopBoxes); }

// Rule 6 for one track: the one box of each type on the way to its data references, and the
// entries of that reference box, if there is one.
bool TrackDataInFile(BoxFile& file, Box box) {
    for (const std::string_view type : {"mdia", "minf", "dinf", "dref"}) {
        std::optional<Box> only;
        size_t found = 0;
        const WalkEnd walk = Walk(file, box.body, box.end, kMaxChildBoxes, [&](const Box& inner) {
            if (inner.type == type && ++found == 1) only = inner;
            return found < 2;
        });
        if (walk != WalkEnd::Whole) return false;  // damaged, cut by the bound, or a second one
        if (!only) return true;                   // no data references: nothing names another file
        box = *only;
    }
    uint8_t count[4] = {};
    if (box.end - box.body < kEntriesAt || !file.ReadAt(box.body + 4, count)) return false;
    const uint64_t declared = ByteReader(count).U32().value_or(0);
    uint64_t entries = 0;
    const WalkEnd walk = Walk(file, box.body + kEntriesAt, box.end, kMaxChildBoxes, [&](const Box& entry) {
        ++entries;
        uint8_t head[4] = {};  // version, flags
        return entry.end - entry.body >= sizeof head && file.ReadAt(entry.body, head) && (head[3] & kSelfContained);
    });
    return walk == WalkEnd::Whole && entries == declared;
}

void Add(std::vector<VideoFrame>& frames, uint64_t width, uint64_t height) {
    if (width > 0 && height > 0) frames.push_back({width, height});
}

// The first box of the type among those of `holder` (rules 1 and 2): false when the walk was cut
// before it was found; `found` empty when there is none.
bool FindWhole(BoxFile& file, const Box& holder, std::string_view type, std::optional<Box>& found) {
    const WalkEnd walk = Walk(file, holder.body, holder.end, kMaxChildBoxes, [&](const Box& box) {
        if (box.type == type) found = box;
        return !found;
    });
    return walk != WalkEnd::Cut;
}

// Rule 7 for one track: its header's size, and its picture entries' sizes.
bool TrackFrames(BoxFile& file, const Box& trak, std::vector<VideoFrame>& frames) {
    std::optional<Box> header;
    if (!FindWhole(file, trak, "tkhd", header)) return false;
    if (header) {
        uint8_t version = 0;
        if (header->end == header->body || !file.ReadAt(header->body, std::span(&version, 1))) return false;
        const uint64_t at = version == 1 ? kTrackSizeAtV1 : kTrackSizeAt;
        uint8_t size[8] = {};
        if (header->end - header->body < at + sizeof size || !file.ReadAt(header->body + at, size)) return false;
        ByteReader reader(size);
        const auto fixed = [](uint32_t value) { return (uint64_t(value) + 0xFFFF) >> 16; };  // 16.16, rounded up
        const uint32_t width = *reader.U32(), height = *reader.U32();
        Add(frames, fixed(width), fixed(height));
    }
    const auto handler = HandlerType(file, trak);  // one that cannot be read may be a picture (rule 4)
    if (handler && *handler != "vide") return true;
    Box box = trak;
    for (const std::string_view type : {"mdia", "minf", "stbl", "stsd"}) {
        std::optional<Box> inner;
        if (!FindWhole(file, box, type, inner)) return false;
        if (!inner) return true;  // no sample descriptions: nothing to decode
        box = *inner;
    }
    const WalkEnd walk = Walk(file, box.body + std::min<uint64_t>(kEntriesAt, box.end - box.body), box.end,
                              kMaxChildBoxes, [&](const Box& entry) {
                                  uint8_t size[4] = {};
                                  if (entry.end - entry.body < kEntrySizeAt + sizeof size ||
                                      !file.ReadAt(entry.body + kEntrySizeAt, size))
                                      return false;
                                  Add(frames, uint64_t(size[0]) << 8 | size[1], uint64_t(size[2]) << 8 | size[3]);
                                  return true;
                              });
    return walk == WalkEnd::Whole;
}

}  // namespace

Reading Read(const BackupFilePath& backupFile) {
    Reading reading;
    RawFile raw;
    if (OpenBackupFile(raw, backupFile)) return reading;
    BoxFile file(raw, reading);
    const auto movie = MovieBox(file, raw);
    if (!movie) return reading;
    bool picture = false, unread = false;
    const WalkEnd walk = Walk(file, movie->body, movie->end, kMaxChildBoxes, [&](const Box& box) {
        if (box.type != "trak") return true;
        if (reading.tracks == kMaxTracks) {  // rule 2
            unread = true;
            return false;
        }
        ++reading.tracks;
        const auto type = HandlerType(file, box);
        picture = type == "vide";
        unread = unread || !type;
        return !picture;
    });
    if (picture) {
        reading.kind = Kind::Picture;
    } else if (walk == WalkEnd::Whole && !unread && reading.tracks > 0) {
        reading.kind = Kind::NoPicture;  // rules 3 to 5 leave the others Unknown
    }
    return reading;
}

VideoFrames FramesInFile(const RawFile& raw) {
    Reading reading;
    BoxFile file(raw, reading);
    const auto movie = MovieBox(file, raw);
    if (!movie) return std::nullopt;
    size_t tracks = 0;
    bool inFile = true;
    std::vector<VideoFrame> frames;
    const WalkEnd walk = Walk(file, movie->body, movie->end, kMaxChildBoxes, [&](const Box& box) {
        if (box.type != "trak") return true;
        inFile = ++tracks <= kMaxTracks && TrackDataInFile(file, box) && TrackFrames(file, box, frames);
        return inFile;
    });
    if (walk != WalkEnd::Whole || !inFile || tracks == 0) return std::nullopt;  // rules 6 and 7
    return frames;
}

Kind OfFile(const BackupFilePath& file) { return Read(file).kind; }

}  // namespace MovieTracks
