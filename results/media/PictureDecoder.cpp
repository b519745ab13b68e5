#include "PictureDecoder.h"

#include <libheif/heif.h>
#include <algorithm>
#include <memory>
#include <span>

#include "BackupFileDevice.h"
#include "DecodeBudget.h"
#include "DecodeCost.h"
#include "HeifCanvas.h"
#include "PictureReader.h"

namespace {

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

constexpr qint64 kMaxHeifBytes = qint64(256) << 20;  // far above any photo of a phone

void ReleaseHeifImage(void* image) { heif_image_release(static_cast<heif_image*>(image)); }

// The memory the HEIF picture's decode takes (DecodeCost): libheif decodes it whole, by its grid
// or overlay canvas when that is larger than its declared size.
uint64_t HeifDecodeBytes(heif_image_handle* handle, QSize declared, QSize canvas, uint64_t fileBytes, QSize wanted) {
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle), heif_image_handle_get_chroma_bits_per_pixel(handle));
    const QSize decoded = qint64(canvas.width()) * canvas.height() > qint64(declared.width()) * declared.height() ? canvas : declared;
    return DecodeCost::Heif(decoded, bits > 0 ? bits : 16, heif_image_handle_has_alpha_channel(handle), fileBytes, wanted);
}

// The primary picture of a HEIF file, rotated as stored, at the target's size; null on any error
// or past the budgets: the canvases of its grids and overlays (HeifCanvas) and its declared size
// are checked before anything is decoded, libheif itself refuses any picture with a longer side,
// and the decode's memory is reserved from the process's DecodeBudget and held until the picture
// is made.
QImage ReadHeif(QIODevice& file, const PictureReader::Target& target = {}) {
    if (file.size() > kMaxHeifBytes) return {};
    const QByteArray bytes = file.readAll();
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const std::optional<QSize> canvas = HeifCanvas::Largest(view);
    if (!canvas || (canvas->isValid() && !PictureReader::WithinBudget(*canvas))) return {};
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context) return {};
    heif_context_set_maximum_image_size_limit(context.get(), PictureReader::kMaxSide + 1);  // refuses a side >= the limit
    const heif_error read = heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                                       size_t(bytes.size()), nullptr);
    if (read.code != heif_error_Ok) return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle(rawHandle);
    const QSize declared(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (!PictureReader::WithinBudget(declared)) return {};
    const QSize wanted = target ? target(declared).expandedTo({1, 1}) : declared;
    const DecodeBudget::Reservation reserved = DecodeBudget::Process().Reserve(
        HeifDecodeBytes(handle.get(), declared, canvas->isValid() ? *canvas : QSize(), uint64_t(bytes.size()), wanted));
    if (!reserved) return {};
    heif_image* image = nullptr;
    if (heif_decode_image(handle.get(), &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0 || stride < width * 4) {
        heif_image_release(image);
        return {};
    }
    // The picture keeps the heif image's plane, released with the last copy of the picture.
    const QImage whole(plane, width, height, stride, QImage::Format_RGBA8888, ReleaseHeifImage, image);
    if (!target || whole.size() == wanted) return whole;
    return whole.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

namespace PictureDecoder {

QSizeF ThumbnailSize(QSizeF picture, QSizeF box) {
    if (picture.width() <= 0 || picture.height() <= 0) return {};
    if (picture.width() / picture.height() < box.width() / box.height())
        return {picture.width() * box.height() / picture.height(), box.height()};
    return {box.width(), picture.height() * box.width() / picture.width()};
}

bool isHeif(const QByteArray& head) { return PictureReader::FormatOf(head) == PictureReader::Format::Heif; }

QImage Read(const BackupFilePath& file) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    if (isHeif(device->peek(PictureReader::kHeadBytes))) return ReadHeif(*device);
    return PictureReader::Read(*device);
}

QImage Thumbnail(const BackupFilePath& file, double scale) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    const auto fitted = [scale](QSize shown) { return (ThumbnailSize(shown) * scale).toSize(); };
    if (isHeif(device->peek(PictureReader::kHeadBytes))) return ReadHeif(*device, fitted);
    return PictureReader::Read(*device, fitted);
}

}  // namespace PictureDecoder
