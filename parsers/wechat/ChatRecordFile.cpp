#include "ChatRecordFile.h"

#include "ByteReader.h"
#include "FieldReaders.h"

namespace {

constexpr size_t kTimeHighByte = 3;
constexpr size_t kZeroRunAt = 4;
constexpr size_t kZeroRunSize = 32;
constexpr size_t kKeyLengthAt = 40;
constexpr size_t kKeyGap = 7;  // bytes between the key length and the key, not read

bool IsValueStart(uint8_t b) { return b == 0x0A || b == 0x50 || b == 0x18; }

}  // namespace

bool LooksLikeRecordHead(std::span<const uint8_t> file, size_t pos, ChatHeadBytes range) {
    if (pos > file.size() || file.size() - pos < kRecordHeadSize) return false;
    const auto head = file.subspan(pos, kRecordHeadSize);
    const uint8_t high = head[kTimeHighByte];
    if (high < range.low || high > range.high || head[kKeyLengthAt] == 0) return false;  // rule H1
    for (uint8_t b : head.subspan(kZeroRunAt, kZeroRunSize))
        if (b != 0) return false;
    return true;
}

size_t FindNextRecordHead(std::span<const uint8_t> file, size_t pos, ChatHeadBytes range,
                          const std::atomic<bool>* stop) {
    if (pos > file.size() || file.size() - pos < kRecordHeadSize || IsStopSet(stop)) return 0;
    const size_t last = file.size() - kRecordHeadSize;
    constexpr size_t kZeroRunEnd = kZeroRunAt + kZeroRunSize - 1;  // last byte of the zero run
    for (size_t p = pos; p <= last;) {
        // A byte that is not zero at p + 35 lies in the zero run of every position from p to
        // p + 31: none of them is a head.
        if (file[p + kZeroRunEnd] != 0) {
            p += kZeroRunSize;
            continue;
        }
        const uint8_t high = file[p + kTimeHighByte];
        if (high >= range.low && high <= range.high && LooksLikeRecordHead(file, p, range)) return file.size() - p;
        ++p;
    }
    return 0;
}

std::optional<ChatRecordHead> ReadRecordHead(std::span<const uint8_t> file, size_t start, size_t bound,
                                             ChatHeadBytes range, int64_t now) {
    if (!LooksLikeRecordHead(file, start, range)) return std::nullopt;
    ByteReader reader(file, start);
    uint32_t time = 0;
    for (int i = 0; i < 4; ++i) time |= uint32_t(*reader.U8()) << (8 * i);  // little-endian
    if (!IsRecordTime(time, now)) return std::nullopt;  // rule H2

    const size_t lengthAt = start + kKeyLengthAt;
    uint64_t keyLength = 0;
    const int32_t k = ReadProtoVarint(file.subspan(lengthAt), keyLength, true);
    if (k < 0 || keyLength == 0) return std::nullopt;  // rule H3
    if (!reader.Seek(lengthAt + size_t(k)) || !reader.Skip(kKeyGap)) return std::nullopt;
    const auto key = reader.TakeText(keyLength);
    if (!key) return std::nullopt;  // rule H3: the key lies inside the file
    const size_t valueAt = reader.Position();
    const auto first = reader.U8();
    if (!first || !IsValueStart(*first)) return std::nullopt;  // rule H4

    ChatRecordHead head;
    head.start = start;
    head.valueAt = valueAt;
    head.bound = bound;
    head.time = time;
    head.key = std::string(key->substr(0, key->find('\0')));
    return head;
}

bool ChatRecordWalk::Next(size_t& start, size_t& bound) {
    if (m_remaining == SIZE_MAX) m_remaining = m_file.size();
    else if (m_remaining == 0) return false;
    if (m_remaining < kRecordHeadSize || IsStopSet(m_stop)) {
        m_remaining = 0;
        return false;
    }
    start = m_file.size() - m_remaining;
    bound = FindNextRecordHead(m_file, start + kRecordHeadSize, m_range, m_stop);
    // The following candidate is the head found (none: the walk ends after this one).
    m_remaining = bound;
    return true;
}

size_t ForEachRecordHead(std::span<const uint8_t> file, uint8_t low, int64_t now, const std::atomic<bool>* stop,
                         const std::function<void(const ChatRecordHead&)>& onHead,
                         const std::function<void(size_t consumed)>& onProgress) {
    const ChatHeadBytes range = HeadBytesUpTo(low, now);
    ChatRecordWalk walk(file, range, stop);
    size_t start = 0, bound = 0, candidates = 0;
    while (walk.Next(start, bound)) {
        ++candidates;
        if (onProgress) onProgress(start);
        if (const auto head = ReadRecordHead(file, start, bound, range, now)) onHead(*head);
    }
    return candidates;
}

std::string ChatField::Text() const {
    size_t n = 0;
    while (n < payload.size() && payload[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

namespace {

// The field whose length varint starts at lengthAt (its payload must fit in what is left).
std::optional<ChatField> FieldFromLength(std::span<const uint8_t> file, size_t lengthAt) {
    if (lengthAt >= file.size()) return std::nullopt;
    uint64_t length = 0;
    const int32_t lengthBytes = ReadProtoVarint(file.subspan(lengthAt), length, true);
    if (lengthBytes < 0) return std::nullopt;
    const size_t payloadAt = lengthAt + size_t(lengthBytes);
    ChatField field;
    field.payload = file.subspan(payloadAt, size_t(length));
    field.end = payloadAt + size_t(length);
    return field;
}

}  // namespace

std::optional<ChatField> ReadLengthField(std::span<const uint8_t> file, size_t pos) {
    if (pos >= file.size() || file.size() - pos < 2) return std::nullopt;
    uint64_t tag = 0;
    const int32_t tagBytes = ReadProtoVarint(file.subspan(pos), tag, false);
    if (tagBytes < 0) return std::nullopt;
    return FieldFromLength(file, pos + size_t(tagBytes));
}

std::optional<ChatField> ReadByteTagField(std::span<const uint8_t> file, size_t pos) {
    if (pos >= file.size() || file.size() - pos < 2) return std::nullopt;
    return FieldFromLength(file, pos + 1);
}

std::optional<ChatVarint> ReadTagVarint(std::span<const uint8_t> file, size_t pos) {
    if (pos >= file.size() || file.size() - pos < 2) return std::nullopt;
    uint64_t tag = 0;
    const int32_t tagBytes = ReadProtoVarint(file.subspan(pos), tag, false);
    if (tagBytes < 0) return std::nullopt;
    const size_t valueAt = pos + size_t(tagBytes);
    ChatVarint v;
    const int32_t valueBytes = ReadProtoVarint(file.subspan(valueAt), v.value, false);
    if (valueBytes < 0) return std::nullopt;
    v.valueBytes = size_t(valueBytes);
    v.end = valueAt + v.valueBytes;
    return v;
}

std::optional<int64_t> ReadTimeField(std::span<const uint8_t> file, size_t pos, int64_t now) {
    const auto v = ReadTagVarint(file, pos);
    if (!v || v->valueBytes != 5 || v->value > uint64_t(INT64_MAX)) return std::nullopt;
    const int64_t t = int64_t(v->value);
    if (!IsRecordTime(t, now)) return std::nullopt;
    return t;
}
