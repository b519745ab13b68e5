#include "PictureDecoder.h"

#include <QImageReader>
#include <libheif/heif.h>
#include <memory>

#include "BackupFileDevice.h"

namespace {

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

constexpr qint64 kMaxHeifBytes = qint64(256) << 20;  // far above any photo of a phone

// The primary picture of a HEIF file, rotated as stored; null on any error.
QImage ReadHeif(QIODevice& file) {
    if (file.size() > kMaxHeifBytes) return {};
    const QByteArray bytes = file.readAll();
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context) return {};
    const heif_error read = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                       size_t(bytes.size()), nullptr);
    if (read.code != heif_error_Ok) return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle(rawHandle);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifImageFree> image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 || stride < width * 4) return {};
    // The plane belongs to the heif image: copy it out before that is released.
    return QImage(plane, width, height, stride, QImage::Format_RGBA8888).copy();
}

}  // namespace

namespace PictureDecoder {

QSizeF ThumbnailSize(QSizeF picture, QSizeF box) {
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    if (picture.width() / picture.height() < box.width() / box.height())
        return {picture.width() * box.height() / picture.height(), box.height()};
    return {box.width(), picture.height() * box.width() / picture.width()};
}

bool isHeif(const QByteArray& head) {
    // offset 4 | 4 | "ftyp"; offset 8 | 4 | major brand
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") return false;
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
    const QByteArray brand = head.mid(8, 4);
    for (const char* b : kBrands)
        if (brand == b) return true;
    return false;
}

QImage Read(const BackupFilePath& file) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    if (isHeif(device->peek(16))) return ReadHeif(*device);
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    return reader.read();
}

QImage Thumbnail(const BackupFilePath& file, double scale) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    const QByteArray head = device->peek(16);
    if (head.isEmpty()) return {};
    if (isHeif(head)) {
        const QImage whole = ReadHeif(*device);
        if (whole.isNull()) return {};
        const QSizeF size = ThumbnailSize(whole.size()) * scale;
        return whole.scaled(size.toSize().expandedTo({1, 1}), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return {};
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    const QSize target = (ThumbnailSize(size) * scale).toSize().expandedTo({1, 1});
    QSize scaled = target;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
    reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace PictureDecoder
