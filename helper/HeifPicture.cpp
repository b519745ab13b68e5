/*
 * Checks a HEIF file in the constructor and later prices and decodes its primary picture. Each
 * failed check returns early and leaves m_declared invalid, which is how a refusal shows: Shown
 * gives that invalid size and Decode an empty image. A caller therefore looks at Shown first, then
 * passes the same wanted size to Cost and Decode.
 */
#include "HeifPicture.h"

#include <QIODevice>
#include <algorithm>
#include <libheif/heif.h>
#include <span>

#include "DecodeCost.h"
#include "HeifCanvas.h"
#include "PictureReader.h"

namespace {

void ReleaseHeifImage(void* image) { heif_image_release(static_cast<heif_image*>(image)); }

}  // namespace

void HeifPicture::ContextFree::operator()(heif_context* c) const { heif_context_free(c); }
void HeifPicture::HandleFree::operator()(heif_image_handle* h) const { heif_image_handle_release(h); }

HeifPicture::HeifPicture(QIODevice& device) {
    if (device.size() - device.pos() > kMaxBytes) return;
    m_bytes = device.readAll();
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(m_bytes.constData()), size_t(m_bytes.size()));
    const std::optional<QSize> canvas = HeifCanvas::Largest(view);
    // No value means the boxes could not be read, so the file is refused; an invalid size only
    // means there is no grid or overlay.
    if (!canvas || (canvas->isValid() && !PictureReader::WithinBudget(*canvas))) return;
    m_canvas = canvas->isValid() ? *canvas : QSize();
    m_context.reset(heif_context_alloc());
    if (!m_context) return;
    heif_context_set_maximum_image_size_limit(m_context.get(), PictureReader::kMaxSide + 1);  // refuses a side >= the limit
    // libheif keeps pointing into m_bytes, so the array must stay unchanged while the context
    // lives. It is declared before the context and handle, hence destroyed after them.
    if (heif_context_read_from_memory_without_copy(m_context.get(), m_bytes.constData(), size_t(m_bytes.size()), nullptr)
            .code != heif_error_Ok)
        return;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(m_context.get(), &handle).code != heif_error_Ok) return;
    m_handle.reset(handle);
    const QSize declared(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
    if (PictureReader::WithinBudget(declared)) m_declared = declared;
}

HeifPicture::~HeifPicture() = default;

// The memory the decode takes (DecodeCost): libheif decodes the picture whole, by its grid or
// overlay canvas when that is larger than its declared size.
uint64_t HeifPicture::Cost(QSize wanted) const {
    if (!m_handle) return 0;
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(m_handle.get()),
                              heif_image_handle_get_chroma_bits_per_pixel(m_handle.get()));
    // An invalid QSize is -1 by -1, so a missing canvas counts as 1 pixel and does not exceed a
    // declared 1 by 1. The products are 64-bit because 65536 by 65536 overflows an int.
    const QSize decoded = qint64(m_canvas.width()) * m_canvas.height() > qint64(m_declared.width()) * m_declared.height()
                              ? m_canvas
                              : m_declared;
    return DecodeCost::Heif(decoded, bits > 0 ? bits : 16, heif_image_handle_has_alpha_channel(m_handle.get()),
                            uint64_t(m_bytes.size()), wanted);
}

QImage HeifPicture::Decode(QSize wanted) {
    // A valid m_declared implies m_handle is set, as it is assigned last.
    if (!m_declared.isValid() || wanted.isEmpty()) return {};
    heif_image* image = nullptr;
    if (heif_decode_image(m_handle.get(), &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // RGBA takes 4 bytes a pixel: a width of 100 needs a stride of at least 400, or QImage would
    // read past a row.
    if (!plane || width <= 0 || height <= 0 || stride < width * 4) {
        // No QImage owns the heif image yet, so it is released by hand.
        heif_image_release(image);
        return {};
    }
    // The picture keeps the heif image's plane, released with the last copy of the picture.
    const QImage whole(plane, width, height, stride, QImage::Format_RGBA8888, ReleaseHeifImage, image);
    if (whole.size() == wanted) return whole;
    return whole.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
