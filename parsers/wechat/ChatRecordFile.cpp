#include "ChatRecordFile.h"

#include "ByteReader.h"
#include "FieldReaders.h"
#include "RawFile.h"

#include <algorithm>

namespace {

constexpr size_t kTimeHighByte = 3;
constexpr size_t kZeroRunAt = 4;
constexpr size_t kZeroRunSize = 32;
constexpr size_t kKeyLengthAt = 40;
constexpr size_t kKeyGap = 7;  // bytes between the key length and the key, not read
constexpr size_t kMinWindow = 4096;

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

ChatRecordImage::ChatRecordImage(std::span<const uint8_t> image, size_t window)
    : m_image(image), m_size(image.size()), m_window(std::max(window, kMinWindow)) {}

ChatRecordImage::ChatRecordImage(const RawFile& file, size_t window)
    : m_file(&file), m_size(file.Size()), m_window(std::max(window, kMinWindow)) {}

std::span<const uint8_t> ChatRecordImage::View(uint64_t offset) {
    if (offset >= m_size) return {};
    const size_t length = size_t(std::min<uint64_t>(m_window, m_size - offset));
    if (!m_file) return m_image.subspan(size_t(offset), length);
    m_buffer.resize(length);
    if (!m_file->ReadAt(offset, m_buffer)) return {};
    return m_buffer;
}

namespace {

// The first record head at or after `from`, looked for a view at a time; the view it lies in is
// left in base and view.
std::optional<uint64_t> NextHeadFrom(ChatRecordImage& image, uint64_t from, ChatHeadBytes range,
                                     const std::atomic<bool>* stop, uint64_t& base, std::span<const uint8_t>& view) {
    while (from < image.Size() && image.Size() - from >= kRecordHeadSize && !IsStopSet(stop)) {
        base = from;
        view = image.View(base);
        const size_t bound = FindNextRecordHead(view, 0, range, stop);
        if (bound != 0) return base + (view.size() - bound);
        if (view.size() < kRecordHeadSize || base + view.size() == image.Size()) break;
        from = base + view.size() - (kRecordHeadSize - 1);  // the first position this view did not test
    }
    return std::nullopt;
}

}  // namespace

size_t ForEachRecordHead(ChatRecordImage& image, uint8_t low, int64_t now, const std::atomic<bool>* stop,
                         const ChatRecordHeadFn& onHead, const std::function<void(size_t consumed)>& onProgress) {
    const ChatHeadBytes range = HeadBytesUpTo(low, now);
    const uint64_t size = image.Size();
    const size_t margin = image.Window() / 2;  // kept after a candidate before the view moves
    uint64_t base = 0;
    uint64_t candidate = 0;  // the first byte of the file, then each head found
    std::span<const uint8_t> view = image.View(0);
    size_t candidates = 0;
    while (size - candidate >= kRecordHeadSize && !IsStopSet(stop)) {
        const bool viewAtEnd = base + view.size() == size;
        const size_t local = size_t(candidate - base);
        size_t bound = 0;
        if (viewAtEnd || local <= view.size() - margin) bound = FindNextRecordHead(view, local + kRecordHeadSize, range, stop);
        if (!viewAtEnd && bound == 0 && local > 0) {
            // Too little of the view is left after the candidate, or its next head may lie past
            // the view: read on from the candidate.
            base = candidate;
            view = image.View(base);
            if (view.empty()) break;
            continue;
        }
        ++candidates;
        if (onProgress) onProgress(size_t(candidate));
        if (const auto head = ReadRecordHead(view, local, bound, range, now)) onHead(view, *head);
        if (bound != 0) {
            candidate = base + (view.size() - bound);
        } else if (viewAtEnd) {
            break;
        } else {
            // A record longer than a whole view: the walk goes on at the next head after it.
            const auto next = NextHeadFrom(image, base + view.size() - (kRecordHeadSize - 1), range, stop, base, view);
            if (!next) break;
            candidate = *next;
        }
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
