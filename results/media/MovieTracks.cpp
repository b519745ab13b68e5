#include "MovieTracks.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
#include "RawFile.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

// Box layout (big-endian):
//   offset | size | meaning
//   0      | 4    | size of the box with its head; 1: a 64-bit size follows the type; 0: to the end
//   4      | 4    | type
//   8      | 8    | the 64-bit size, when the size field is 1
// Tracks: moov > trak > mdia > hdlr, whose body is version and flags (4), pre-defined (4), then
// the handler type (4): "vide" for pictures, "soun" for sound.
// Rules: 1. a box smaller than its head or reaching past what holds it ends the walk;
// 2. at most kMaxTopBoxes top-level boxes are walked, and a movie box larger than kMaxMovieBox is
// not read (Unknown); 3. a movie box without tracks is Unknown; 4. a track whose handler type
// cannot be read (no media or handler box, or a handler box too short) may be a picture: without
// a picture track found, the movie is Unknown.

namespace MovieTracks {

namespace {

constexpr size_t kMaxTopBoxes = 256;
constexpr uint64_t kMaxMovieBox = uint64_t(64) << 20;

struct BoxHead {
    std::string_view type;
    uint64_t headSize = 0;
    uint64_t bodySize = 0;
};

// The head of the box at the reader's position, within `available` bytes (rule 1).
std::optional<BoxHead> ReadHead(ByteReader& reader, uint64_t available) {
    const auto size32 = reader.U32();
    const auto type = reader.TakeText(4);
    if (!size32 || !type) return std::nullopt;
    BoxHead head{*type, 8, 0};
    uint64_t size = *size32;
    if (size == 1) {
        const auto size64 = reader.U64();
        if (!size64) return std::nullopt;
        size = *size64;
        head.headSize = 16;
    } else if (size == 0) {
        size = available;
    }
    if (size < head.headSize || size > available) return std::nullopt;
    head.bodySize = size - head.headSize;
    return head;
}

// The bodies of the child boxes of type `type` within `body`.
std::vector<std::span<const uint8_t>> Children(std::span<const uint8_t> body, std::string_view type) {
    std::vector<std::span<const uint8_t>> found;
    ByteReader reader(body);
    while (!reader.AtEnd()) {
        const size_t start = reader.Position();
        const auto head = ReadHead(reader, reader.Remaining());
        if (!head) break;
        const auto child = body.subspan(start + head->headSize, size_t(head->bodySize));
        if (head->type == type) found.push_back(child);
        reader.Seek(start + head->headSize + size_t(head->bodySize));
    }
    return found;
}

// The track's handler type: that of the first handler box of its first media box; nothing when
// there is none, or it is too short to hold one (rule 4).
std::optional<std::string_view> HandlerType(std::span<const uint8_t> trak) {
    const auto media = Children(trak, "mdia");
    if (media.empty()) return std::nullopt;
    const auto handlers = Children(media.front(), "hdlr");
    if (handlers.empty()) return std::nullopt;
    ByteReader reader(handlers.front());
    if (!reader.Skip(8)) return std::nullopt;
    return reader.TakeText(4);
}

}  // namespace

Kind OfMovieBox(std::span<const uint8_t> moov) {
    const auto tracks = Children(moov, "trak");
    if (tracks.empty()) return Kind::Unknown;  // rule 3
    bool unread = false;
    for (const auto trak : tracks) {
        const auto type = HandlerType(trak);
        if (type == "vide") return Kind::Picture;
        unread = unread || !type;
    }
    return unread ? Kind::Unknown : Kind::NoPicture;  // rule 4
}

Kind OfFile(const BackupFilePath& backupFile) {
    RawFile file;
    if (OpenBackupFile(file, backupFile)) return Kind::Unknown;
    const uint64_t fileSize = file.Size();
    uint64_t at = 0;
    for (size_t boxes = 0; boxes < kMaxTopBoxes && at < fileSize; ++boxes) {  // rule 2
        uint8_t bytes[16] = {};
        const size_t got = size_t(std::min<uint64_t>(sizeof bytes, fileSize - at));
        if (!file.ReadAt(at, std::span(bytes, got))) return Kind::Unknown;
        ByteReader reader(std::span<const uint8_t>(bytes, got));
        const auto head = ReadHead(reader, fileSize - at);
        if (!head) return Kind::Unknown;
        if (head->type == "moov") {
            if (head->bodySize > kMaxMovieBox) return Kind::Unknown;
            std::vector<uint8_t> body(size_t(head->bodySize));
            if (!file.ReadAt(at + head->headSize, body)) return Kind::Unknown;
            return OfMovieBox(body);
        }
        at += head->headSize + head->bodySize;
    }
    return Kind::Unknown;
}

}  // namespace MovieTracks
