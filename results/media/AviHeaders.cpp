#include "AviHeaders.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "ByteReader.h"
#include "ContainerWalk.h"
#include "RawFile.h"

// An AVI file is a RIFF file: chunks of an id (4), a size (4, little-endian, without the head)
// and a body padded to an even length; a list ("RIFF", "LIST") begins its body with its type (4)
// and holds chunks.
//   where                 | offset | size | meaning
//   RIFF "AVI "           | 12     |      | its chunks: LIST "hdrl", LIST "movi", "idx1", ...
//   LIST "hdrl"           |        |      | "avih", then a LIST "strl" for each stream
//   avih (main header)    | 32, 36 | 4, 4 | width, height
//   LIST "strl"           |        |      | "strh", "strf", ...
//   strh (stream header)  | 0      | 4    | stream type: "vids" for pictures
//   strf of a "vids"      | 4, 8   | 4, 4 | BITMAPINFOHEADER: width, height (signed; below 0:
//                         |        |      | the rows run top-down)
// Rules: A1. a chunk reaching past what holds it (the file, for the RIFF list's own chunks)
// makes the headers unreadable, and so do more than kMaxChunks chunks in a list walked; A2. the
// header list is looked for among the RIFF list's first kMaxChunks chunks, and without one the
// headers are unreadable; A3. the sizes are the main header's and those of every video stream's
// format (their magnitudes), each of which must hold them, at most kMaxStreams streams.

namespace AviHeaders {

namespace {

constexpr size_t kMaxChunks = 64;
constexpr size_t kMaxStreams = 16;
constexpr uint64_t kHead = 8;
constexpr uint64_t kRiffBody = 12;  // "RIFF", size, "AVI "

struct Chunk {
    std::string id;
    std::string listType;  // of a "RIFF" or "LIST" chunk
    uint64_t body = 0, size = 0;
    uint64_t end = 0;  // past its padding, where the next chunk begins
};

std::optional<Chunk> ChunkAt(const RawFile& file, uint64_t at, uint64_t end) {
    std::array<uint8_t, 12> bytes{};
    const uint64_t got = std::min<uint64_t>(bytes.size(), end - at);
    if (got < kHead || !file.ReadAt(at, std::span(bytes.data(), size_t(got)))) return std::nullopt;
    ByteReader reader(std::span<const uint8_t>(bytes.data(), size_t(got)));
    Chunk chunk;
    chunk.id = std::string(*reader.TakeText(4));
    const uint64_t size = *reader.U32LE();
    chunk.body = at + kHead;
    if (size > end - chunk.body) return std::nullopt;  // rule A1
    chunk.size = size;
    chunk.end = std::min(chunk.body + size + (size & 1), end);  // padded to an even length
    if (chunk.id == "RIFF" || chunk.id == "LIST") {
        const auto type = size >= 4 ? reader.TakeText(4) : std::nullopt;
        if (!type) return std::nullopt;
        chunk.listType = std::string(*type);
    }
    return chunk;
}

// The chunks of [begin, end), each handed to `visit` until it answers false; false when a chunk
// is damaged or there are more than kMaxChunks (rule A1).
template <class Visit>
bool Walk(const RawFile& file, uint64_t begin, uint64_t end, Visit&& visit) {
    return ContainerWalk::Walk(
               begin, end, kMaxChunks, [&](uint64_t at, uint64_t until) { return ChunkAt(file, at, until); }, visit) !=
           ContainerWalk::End::Cut;
}

// Two 32-bit little-endian values at `offset` of the chunk's body, as a size (rule A3).
std::optional<VideoFrame> SizeAt(const RawFile& file, const Chunk& chunk, uint64_t offset) {
    std::array<uint8_t, 8> bytes{};
    if (chunk.size < offset + bytes.size() || !file.ReadAt(chunk.body + offset, bytes)) return std::nullopt;
    ByteReader reader(bytes);
    const auto magnitude = [](uint32_t value) { return uint64_t(std::llabs(int64_t(int32_t(value)))); };
    const uint32_t width = *reader.U32LE(), height = *reader.U32LE();
    return VideoFrame{magnitude(width), magnitude(height)};
}

void Add(std::vector<VideoFrame>& frames, const VideoFrame& frame) {
    if (frame.width > 0 && frame.height > 0) frames.push_back(frame);
}

// A stream's list: its format's size when its header says pictures.
bool Stream(const RawFile& file, const Chunk& strl, std::vector<VideoFrame>& frames) {
    bool pictures = false, read = true;
    const bool whole = Walk(file, strl.body + 4, strl.body + strl.size, [&](const Chunk& chunk) {
        if (chunk.id == "strh") {
            std::array<uint8_t, 4> type{};
            read = chunk.size >= type.size() && file.ReadAt(chunk.body, type);
            pictures = read && std::string_view(reinterpret_cast<const char*>(type.data()), type.size()) == "vids";
        } else if (chunk.id == "strf" && pictures) {
            const auto size = SizeAt(file, chunk, 4);
            read = size.has_value();
            if (size) Add(frames, *size);
        }
        return read;
    });
    return whole && read;
}

}  // namespace

VideoFrames Frames(const RawFile& file) {
    std::optional<Chunk> headers;
    if (!Walk(file, kRiffBody, file.Size(), [&](const Chunk& chunk) {  // rule A2
            if (chunk.id == "LIST" && chunk.listType == "hdrl") headers = chunk;
            return !headers;
        }) ||
        !headers)
        return std::nullopt;
    std::vector<VideoFrame> frames;
    size_t streams = 0;
    bool read = true;
    const bool whole = Walk(file, headers->body + 4, headers->body + headers->size, [&](const Chunk& chunk) {
        if (chunk.id == "avih") {
            const auto size = SizeAt(file, chunk, 32);
            read = size.has_value();
            if (size) Add(frames, *size);
        } else if (chunk.id == "LIST" && chunk.listType == "strl") {
            read = ++streams <= kMaxStreams && Stream(file, chunk, frames);
        }
        return read;
    });
    if (!whole || !read) return std::nullopt;
    return frames;
}

}  // namespace AviHeaders
