/*
 * Adds up bytes in 64-bit arithmetic from sizes and header facts alone. Pictures covers the images
 * a Qt read makes, and the Working functions give a format's own share on top, while Heif is a
 * whole estimate in itself.
 */
#include "DecodeCost.h"

#include <algorithm>
#include <cmath>

namespace DecodeCost {

namespace {

constexpr uint64_t kBlockBytes = 64 * 2;  // 64 coefficients of 16 bits
constexpr int kPictureBytes = 4;

// An invalid QSize has sides of -1; they count as 0 instead of wrapping to a huge unsigned number.
uint64_t Side(int side) { return uint64_t(std::max(side, 0)); }

uint64_t DivideUp(uint64_t value, uint64_t by) { return (value + by - 1) / by; }

// A sampling factor as the estimate takes it (the decoder refuses those outside 1 to 4).
uint64_t Factor(int factor) { return uint64_t(std::clamp(factor, 1, 4)); }

// What the estimate takes for a frame its walk did not read: three components of 4:4:4, as many
// scans as make the whole coefficient array.
JpegScans::Frame Assumed(QSize declared) {
    JpegScans::Frame frame;
    // Progressive makes JpegWorking count the coefficient array even when the walk counted no
    // scans.
    frame.progressive = true;
    frame.width = declared.width();
    frame.height = declared.height();
    frame.components.assign(3, {1, 1});
    return frame;
}

}  // namespace

uint64_t Pixels(QSize size, int bytesPerPixel) { return Side(size.width()) * Side(size.height()) * uint64_t(bytesPerPixel); }

uint64_t Pictures(QSize decoded, QSize wanted, bool transformed, int bytesPerPixel) {
    uint64_t bytes = Pixels(decoded, bytesPerPixel);
    // 4000 x 3000 scaled to 1000 x 750 at 4 bytes: 48 + 48 + 3 million bytes.
    if (wanted != decoded) bytes += Pixels(decoded, bytesPerPixel) + Pixels(wanted, bytesPerPixel);
    if (transformed) bytes += Pixels(wanted, bytesPerPixel);
    return bytes;
}

QSize JpegDecoded(QSize declared, QSize wanted) {
    if (wanted.isEmpty() || declared.isEmpty() || wanted == declared) return declared;
    // The side that shrinks less decides, so neither falls below the wanted size. 4000 x 3000 for
    // 1100 x 500: 0.275 x 8 rounds up to 3 eighths, giving 1500 x 1125.
    const double larger = std::max(double(wanted.width()) / declared.width(), double(wanted.height()) / declared.height());
    const int eighths = std::clamp(int(std::ceil(8 * larger)), 1, 8);
    const auto scaled = [eighths](int side) { return int(DivideUp(uint64_t(side) * uint64_t(eighths), 8)); };
    return {scaled(declared.width()), scaled(declared.height())};
}

uint64_t JpegWorking(const JpegScans::Walk& walk, QSize declared) {
    const JpegScans::Frame frame = walk.frame ? *walk.frame : Assumed(declared);
    if (frame.components.empty()) return 0;
    uint64_t hMax = 1, vMax = 1;
    for (const JpegScans::Frame::Sampling& c : frame.components) {
        hMax = std::max(hMax, Factor(c.h));
        vMax = std::max(vMax, Factor(c.v));
    }
    // MCU counts round up, as partly covered ones are stored whole. 1000 x 600 with factors 2x2,
    // 1x1 and 1x1 gives 63 x 38 MCUs: 193,536 bytes of rows and, if progressive, 1,838,592 of
    // coefficients.
    const uint64_t across = DivideUp(Side(frame.width), 8 * hMax);
    const uint64_t down = DivideUp(Side(frame.height), 8 * vMax);
    const uint64_t components = frame.components.size();
    uint64_t bytes = across * 8 * hMax * 8 * vMax * 4 * components;  // the rows
    if (frame.progressive || walk.scans > 1) {
        for (const JpegScans::Frame::Sampling& c : frame.components)
            bytes += across * Factor(c.h) * down * Factor(c.v) * kBlockBytes;
    }
    return bytes;
}

uint64_t GifWorking(QSize screen) { return Pixels(screen, kPictureBytes); }

uint64_t WebPWorking(QSize size, bool animated) { return Pixels(size, kPictureBytes) * (animated ? 2 : 1); }

uint64_t Heif(QSize canvas, int bitsPerSample, bool alpha, uint64_t fileBytes, QSize wanted) {
    const uint64_t sample = bitsPerSample > 8 ? 2 : 1;
    const uint64_t decoding = 4 * sample + (alpha ? sample : 0) + kPictureBytes, scaling = 2 * kPictureBytes;
    // The larger phase counts, not the sum: at 8 bits both need 8 bytes a pixel, and alpha raises
    // decoding to 9.
    uint64_t bytes = fileBytes + Pixels(canvas, 1) * std::max(decoding, scaling);
    if (wanted != canvas) bytes += Pixels(wanted, kPictureBytes);
    return bytes;
}

}  // namespace DecodeCost
