#include "HelperPixels.h"

#include "ByteReader.h"
#include "MediaHelperProtocol.h"

namespace HelperPixels {

namespace {
void FreeRows(void* body) { delete[] static_cast<uint8_t*>(body); }
}  // namespace

QImage Sendable(QImage image) {
    if (image.isNull() || MediaHelperProtocol::PixelFormat(uint32_t(image.format()))) return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

MediaHelperChannel::Io Send(MediaHelperChannel& channel, uint32_t kind, QImage image, std::vector<uint8_t> head) {
    if (image.bytesPerLine() != qsizetype(image.width()) * 4) image = image.copy();  // rows without padding
    MediaHelperProtocol::PutSize(head, image.size());
    MediaHelperProtocol::Put32(head, uint32_t(image.format()));
    return channel.Send(kind, head, MediaHelperChannel::Clock::time_point::max(), -1,
                        {image.constBits(), size_t(image.sizeInBytes())});
}

QImage Take(MediaHelperChannel::Message& message, size_t at, QSize most) {
    ByteReader body(message.Body(), at);
    const auto width = body.U32(), height = body.U32(), format = body.U32();
    if (!width || !height || !format || !MediaHelperProtocol::PixelFormat(*format)) return {};
    if (*width < 1 || *height < 1 || *width > uint32_t(most.width()) || *height > uint32_t(most.height())) return {};
    if (body.Remaining() != uint64_t(*width) * *height * 4) return {};
    uint8_t* rows = message.body.get() + body.Position();
    const QImage image(rows, int(*width), int(*height), qsizetype(*width) * 4, QImage::Format(*format), FreeRows,
                       message.body.get());
    if (image.isNull()) return {};
    message.body.release();  // the image frees it
    message.size = 0;
    return image;
}

}  // namespace HelperPixels
