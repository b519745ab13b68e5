// ChatRecordFile: the record finding shared by the readers of a newer-store WeChat account's
// chat record files (session/lsm_data): the record head test, the walk from one record head to
// the next, and the two field readers of the record values. Works on a file image held by the
// caller (a span) or read from the file a window at a time (ChatRecordImage). Pure functions and
// the image; scan worker thread.
//
// A chat record file is a run of records with no index; a record is found by its first 48 bytes.
// Offsets from the record's first byte (k = bytes of the varint at 40):
//   0      | 4     | record time, unsigned 32-bit little-endian, Unix seconds
//   4      | 32    | all zero
//   36     | 4     | not read
//   40     | k 1-9 | key length L, protocol-buffer varint, not 0
//   40 + k | 7     | not read
//   47 + k | L     | key: user name of the conversation (up to its first 0 byte)
//   47+k+L | ...   | value: protocol-buffer fields up to the next record; first byte 0x0A, 0x50 or 0x18
// Rules:
//   H1 a position is a head when the 32 bytes at 4 are zero, the byte at 40 is not zero and the
//      byte at 3 (the time's high byte) lies in the reader's range: from the reader's lowest
//      byte up to the high byte of the current time (a fixed upper byte would stop finding
//      records written after the day it was passed);
//   H2 a head is read only when its time lies in [kEarliestRecordTime, now);
//   H3 the key length is readable, not 0, and the key lies inside the file;
//   H4 the value's first byte is 0x0A, 0x50 or 0x18.
// Every scan inside a record stops at the next record head (its remaining length is the bound g);
// every length read from the file is checked against what is left of it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class RawFile;

// The range of the time's high byte that a reader accepts in a record head (rule H1).
struct ChatHeadBytes {
    uint8_t low = 0;
    uint8_t high = 0;
};
// 2020-01-01 00:00:00 at UTC+8: no record or message time before it is taken.
inline constexpr int64_t kEarliestRecordTime = 1577808000;
// The lowest high byte of the chat reader and the contact reader's narrower one.
inline constexpr uint8_t kMessageHeadLow = 0x58;
inline constexpr uint8_t kContactHeadLow = 0x59;
// From low up to the high byte of now (never below low).
inline ChatHeadBytes HeadBytesUpTo(uint8_t low, int64_t now) {
    const int64_t high = now <= 0 ? 0 : (now >> 24 > 0xFF ? 0xFF : now >> 24);
    return ChatHeadBytes{low, high < low ? low : uint8_t(high)};
}
inline constexpr size_t kRecordHeadSize = 48;

// Whether t is a record or message time: in [kEarliestRecordTime, now).
inline bool IsRecordTime(int64_t t, int64_t now) { return t >= kEarliestRecordTime && t < now; }

// Rule H1 at pos (the 48 bytes must lie inside the file).
bool LooksLikeRecordHead(std::span<const uint8_t> file, size_t pos, ChatHeadBytes range);

// The remaining length (bytes from there to the end of the file) at the first position from pos
// on that is a record head, testing positions while at least 48 bytes remain; 0 when there is
// none or the stop flag is set.
size_t FindNextRecordHead(std::span<const uint8_t> file, size_t pos, ChatHeadBytes range,
                          const std::atomic<bool>* stop);

// A record whose head passed rules H1 to H4.
struct ChatRecordHead {
    size_t start = 0;    // the record's first byte
    size_t valueAt = 0;  // the value's first byte
    size_t bound = 0;    // remaining length at the next record head (g), 0 when none
    int64_t time = 0;
    std::string key;
};

// Rules H1 to H4 for the record at start whose next head leaves `bound` bytes.
std::optional<ChatRecordHead> ReadRecordHead(std::span<const uint8_t> file, size_t start, size_t bound,
                                             ChatHeadBytes range, int64_t now);

// The bytes of a chat record file as the walk reads them: views of at most Window() bytes,
// either into an image the caller holds or read from an open file into one buffer that every
// read reuses, so that a file of any size is walked in bounded memory.
inline constexpr size_t kChatRecordWindow = size_t{32} << 20;
class ChatRecordImage {
public:
    // A whole file in memory, walked in views of `window` bytes (by default the whole image).
    explicit ChatRecordImage(std::span<const uint8_t> image, size_t window = SIZE_MAX);
    // An open file (which must outlive the image), read `window` bytes at a time.
    explicit ChatRecordImage(const RawFile& file, size_t window = kChatRecordWindow);

    uint64_t Size() const { return m_size; }
    size_t Window() const { return m_window; }
    // Window() bytes from offset, fewer only at the end of the file; empty when they cannot be
    // read. A view read from a file lives until the next call.
    std::span<const uint8_t> View(uint64_t offset);

private:
    std::span<const uint8_t> m_image;
    const RawFile* m_file = nullptr;
    std::vector<uint8_t> m_buffer;
    uint64_t m_size = 0;
    size_t m_window = 0;
};

// Walks a file from candidate to candidate (lowest head byte `low`, times below now): the first
// byte of the file, then each record head at least 48 bytes after the previous candidate; calls
// onHead for each candidate whose head passes, with the view that holds the record (its offsets
// are the view's). Progress (bytes consumed) goes to onProgress before each candidate when given.
// Returns the number of candidates.
// A record is read in a view that reaches at least half a window past its start (or to the
// end of the file), so what the walk finds does not depend on the window unless a record's
// field runs further than that; a record without a next head within a whole window is read to
// the end of its view, and the walk goes on at the next head after it.
using ChatRecordHeadFn = std::function<void(std::span<const uint8_t> view, const ChatRecordHead&)>;
size_t ForEachRecordHead(ChatRecordImage& image, uint8_t low, int64_t now, const std::atomic<bool>* stop,
                         const ChatRecordHeadFn& onHead, const std::function<void(size_t consumed)>& onProgress);

// One length-delimited field at pos: tag varint | length varint | payload. The payload must fit
// in what is left of the file.
struct ChatField {
    std::span<const uint8_t> payload;
    size_t end = 0;  // the byte after the payload
    // The payload as text, up to its first 0 byte.
    std::string Text() const;
};
std::optional<ChatField> ReadLengthField(std::span<const uint8_t> file, size_t pos);
// The same with a tag of exactly one byte, whatever its value.
std::optional<ChatField> ReadByteTagField(std::span<const uint8_t> file, size_t pos);

// One varint field at pos: tag varint | value varint (no fit check; needs 2 bytes left).
struct ChatVarint {
    uint64_t value = 0;
    size_t valueBytes = 0;  // bytes of the value varint
    size_t end = 0;
};
std::optional<ChatVarint> ReadTagVarint(std::span<const uint8_t> file, size_t pos);

// A varint field holding a message time: exactly 5 value bytes and a record time (else nullopt).
std::optional<int64_t> ReadTimeField(std::span<const uint8_t> file, size_t pos, int64_t now);

inline bool IsStopSet(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }
