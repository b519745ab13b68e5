/*
 * Moves images between helper and program as a head of three 32-bit numbers and tightly packed
 * rows. Send and Frame put the rows into the message, where Take finds them; SendThrough puts them
 * into the frame memory, where TakeFrom reads them, and its message carries the head alone. Both
 * readers check the head with ReadHead before using its numbers, then wrap the rows with Over in
 * an image that frees their buffer.
 */
#include "HelperPixels.h"

#include <optional>
#include <unistd.h>

#include "ByteReader.h"
#include "MediaHelperProtocol.h"

namespace HelperPixels {

namespace {

// The size and format of a message from `at`, and the bytes of its rows; none when they break a
// rule (a format sent, both sides within `most`).
struct Head {
    uint32_t width, height, format;
    // Widened before multiplying: 40000 x 30000 pixels take 4,800,000,000 bytes, more than 32 bits
    // hold.
    uint64_t RowBytes() const { return uint64_t(width) * height * 4; }
};
std::optional<Head> ReadHead(ByteReader& body, QSize most) {
    const auto width = body.U32(), height = body.U32(), format = body.U32();
    if (!width || !height || !format || !MediaHelperProtocol::PixelFormat(*format)) return std::nullopt;
    if (*width < 1 || *height < 1 || *width > uint32_t(most.width()) || *height > uint32_t(most.height())) return std::nullopt;
    return Head{*width, *height, *format};
}

// `body` is the start of the allocation, which Release must get; in Take the rows begin further
// in, after the head.
QImage Over(uint8_t* rows, const Head& head, void* body) {
    return QImage(rows, int(head.width), int(head.height), qsizetype(head.width) * 4, QImage::Format(head.format),
                  MessageBody::Release, body);
}

// Rows without padding, as they are sent.
QImage Packed(QImage image) { return image.bytesPerLine() != qsizetype(image.width()) * 4 ? image.copy() : image; }

std::vector<uint8_t> HeadOf(const QImage& image, std::vector<uint8_t> head = {}) {
    MediaHelperProtocol::PutSize(head, image.size());
    MediaHelperProtocol::Put32(head, uint32_t(image.format()));
    return head;
}

}  // namespace

QImage Sendable(QImage image) {
    if (image.isNull() || MediaHelperProtocol::PixelFormat(uint32_t(image.format()))) return image;
    // Both formats take 4 bytes a pixel, as RowBytes counts; ARGB32 is chosen where transparency
    // would otherwise be lost.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

MediaHelperChannel::Io Send(MediaHelperChannel& channel, uint32_t kind, QImage image, std::vector<uint8_t> head) {
    // Packing comes first, because sizeInBytes would count row padding too and the receiver
    // accepts only width x height x 4 bytes.
    image = Packed(std::move(image));
    return channel.Send(kind, HeadOf(image, std::move(head)), MediaHelperChannel::Clock::time_point::max(), -1,
                        {image.constBits(), size_t(image.sizeInBytes())});
}

bool Frame(std::vector<uint8_t>& out, uint32_t kind, QImage image, std::vector<uint8_t> head) {
    image = Packed(std::move(image));
    return MediaHelperChannel::Frame(out, kind, HeadOf(image, std::move(head)), {image.constBits(), size_t(image.sizeInBytes())});
}

QImage Take(MediaHelperChannel::Message& message, size_t at, QSize most) {
    ByteReader body(message.Body(), at);
    const std::optional<Head> head = ReadHead(body, most);
    // A 100 x 50 picture must have exactly 20,000 bytes left after its head.
    if (!head || body.Remaining() != head->RowBytes()) return {};
    const QImage image = Over(message.body.get() + body.Position(), *head, message.body.get());
    // The message gives up its buffer only once an image exists to free it; until then the message
    // still owns it.
    if (image.isNull()) return {};
    message.body.release();  // the image frees it
    message.size = 0;
    return image;
}

MediaHelperChannel::Io SendThrough(MediaHelperChannel& channel, uint32_t kind, int memory, uint64_t capacity, QImage image) {
    image = Packed(std::move(image));
    const auto* rows = image.constBits();
    const size_t bytes = size_t(image.sizeInBytes());
    if (bytes > capacity) return MediaHelperChannel::Io::Closed;
    // One pwrite may take only part of the rows, so the loop goes on from `done`; explicit offsets
    // leave alone the file position that both processes share.
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = pwrite(memory, rows + done, bytes - done, off_t(done));
        if (n <= 0) return MediaHelperChannel::Io::Closed;
        done += size_t(n);
    }
    // Sent only after the last row is written, since the message tells the program that the frame
    // can be read.
    return channel.Send(kind, HeadOf(image), MediaHelperChannel::Clock::time_point::max());
}

QImage TakeFrom(const MediaHelperChannel::Message& message, QSize most, int memory, uint64_t capacity) {
    ByteReader body(message.Body());
    const std::optional<Head> head = ReadHead(body, most);
    // The capacity is checked before the allocation, so a head cannot ask for more memory than a
    // frame may fill.
    if (!head || body.Remaining() != 0 || head->RowBytes() > capacity) return {};
    // The rows are copied out, so a later frame written to the same memory does not change this
    // image.
    MessageBody::Owner rows = MessageBody::Allocate(size_t(head->RowBytes()));
    if (!rows) return {};
    for (uint64_t done = 0; done < head->RowBytes();) {
        const ssize_t n = pread(memory, rows.get() + done, size_t(head->RowBytes() - done), off_t(done));
        if (n <= 0) return {};  // a failed read, or memory shorter than its capacity
        done += uint64_t(n);
    }
    const QImage image = Over(rows.get(), *head, rows.get());
    if (!image.isNull()) rows.release();  // the image frees it
    return image;
}

}  // namespace HelperPixels
