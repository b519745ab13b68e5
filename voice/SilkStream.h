// SilkStream: the file rules of a SILK voice file (header, packet framing, buffer limit) and the
// duration rule of its decode. Works on the file's bytes in memory; owns the packet list, which
// points into those bytes. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Bytes of packets that may be buffered ahead of the decoder at once.
inline constexpr size_t kSilkPayloadLimit = 153600;
// Samples per millisecond of the decoded PCM (24000 Hz).
inline constexpr size_t kSilkSamplesPerMs = 24;
// Samples of one 20 ms frame at 24000 Hz, and the most frames one packet carries.
inline constexpr size_t kSilkFrameSamples = 480;
inline constexpr size_t kSilkMaxFramesPerPacket = 5;
// Bounds of what is decoded at all. A voice message is at most a minute long (about 3,000 packets
// and well under 200 KB); a file past either bound is no voice message and is refused whole.
//   file size: 4 MiB;
//   packets:   15,000 (5 minutes of 20 ms packets; at most 72 MB of PCM even at five frames each).
inline constexpr size_t kSilkFileLimit = size_t(4) << 20;
inline constexpr size_t kSilkPacketLimit = 15000;

struct SilkHeaderCheck {
    bool bMatch = false;
    size_t nPayloadStart = 0;  // offset of the first packet length when bMatch
    std::string sRead;         // the header bytes read, as text up to a NUL, for the mismatch message
};

// File layout (little-endian):
//   offset | size   | meaning
//   0      | 1      | 0x02, or the first byte of the text (any value)
//   1      | 9 / 8  | "#!SILK_V3" after 0x02; otherwise "!SILK_V3"
//   then   | 2      | packet length, signed 16-bit; negative ends the stream
//          | length | one packet (length 0: the packet is lost)
SilkHeaderCheck CheckSilkHeader(std::span<const uint8_t> file);

struct SilkPackets {
    std::vector<std::span<const uint8_t>> packets;  // packets read in full, in file order
    bool bLimit = false;  // stopped because the buffered bytes would pass the limit
    // With bLimit: how many of `packets` the decoder had finished when the limit was hit.
    size_t nDecodedBeforeLimit = 0;
};

// Frames the packets that follow the header. Rules:
//  1. a length that cannot be read, a negative length or a payload cut short ends the stream;
//  2. the decoder buffers the packet being decoded and the two after it: when the bytes of the
//     buffered packets plus the next one would pass `limit`, the stream stops (bLimit).
SilkPackets FrameSilkPackets(std::span<const uint8_t> file, size_t payloadStart,
                             size_t limit = kSilkPayloadLimit);

// The packets as the decoder reads them: 0x02 "#!SILK_V3", then each packet with its length.
std::vector<uint8_t> BuildSilkStream(std::span<const std::span<const uint8_t>> packets);

// Decoding passes that write samples for `packets` packets read in full: one per packet, and
// never fewer than two (the decoder drains two places after the end of the stream).
size_t SilkPassCount(size_t packets);

// Length of the voice in seconds: (packets + 2) x M / 1000, M = the samples of the last pass in
// whole milliseconds. After a stop on the limit: packets x M / 1000, or 0 when no pass was written.
float SilkDuration(size_t packets, size_t lastPassSamples);
float SilkDurationAtLimit(size_t packets, size_t passesWritten, size_t lastPassSamples);
