#include "MovieTracks.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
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

namespace MovieTracks {

namespace {

constexpr size_t kMaxTopBoxes = 256;
constexpr size_t kMaxChildBoxes = 64;
constexpr uint64_t kHandlerEnd = 12;  // the handler type's end in a handler box's body
constexpr uint64_t kEntriesAt = 8;    // the first entry's offset in a data reference box's body
constexpr uint8_t kSelfContained = 1;  // the flag of an entry whose data lies in this file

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

enum class WalkEnd { Whole, Stopped, Cut };

// Walks the boxes of [begin, end), at most maxBoxes of them, handing each to `visit` until it
// answers false (Stopped); Cut when a damaged box or the bound ended the walk (rules 1 and 2).
template <class Visit>
WalkEnd Walk(BoxFile& file, uint64_t begin, uint64_t end, size_t maxBoxes, Visit&& visit) {
    uint64_t at = begin;
    for (size_t boxes = 0; at < end; ++boxes) {
        if (boxes == maxBoxes) return WalkEnd::Cut;
        const std::optional<Box> box = file.BoxAt(at, end);
        if (!box) return WalkEnd::Cut;
        if (!visit(*box)) return WalkEnd::Stopped;
        at = box->end;
    }
    return WalkEnd::Whole;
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

bool DataInFile(const RawFile& raw) {
    Reading reading;
    BoxFile file(raw, reading);
    const auto movie = MovieBox(file, raw);
    if (!movie) return false;
    size_t tracks = 0;
    bool inFile = true;
    const WalkEnd walk = Walk(file, movie->body, movie->end, kMaxChildBoxes, [&](const Box& box) {
        if (box.type != "trak") return true;
        inFile = ++tracks <= kMaxTracks && TrackDataInFile(file, box);
        return inFile;
    });
    return walk == WalkEnd::Whole && inFile && tracks > 0;  // rule 6
}

Kind OfFile(const BackupFilePath& file) { return Read(file).kind; }

}  // namespace MovieTracks
