// IsoBoxHead: the head of a box of the ISO media file structure that QuickTime, MP4 and HEIF
// files share, read where a reader stands:
//   offset | size | meaning
//   0      | 4    | size of the box with its head; 1: a 64-bit size follows the type; 0: to the end
//   4      | 4    | type
//   8      | 8    | the 64-bit size, when the size field is 1
// A box smaller than its head, or reaching past the `available` bytes that hold it, is damaged.
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ByteReader.h"

struct IsoBoxHead {
    std::string_view type;  // a view into the reader's bytes
    uint64_t headSize = 0;
    uint64_t bodySize = 0;
};

// The head of the box at the reader's position, whose box may take up to `available` bytes from
// there; nothing when the head cannot be read or the box is damaged.
std::optional<IsoBoxHead> ReadIsoBoxHead(ByteReader& reader, uint64_t available);
