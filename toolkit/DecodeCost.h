// DecodeCost: the memory one picture's decode takes, estimated from what its header declares
// before anything is decoded; the decode reserves it from the process's DecodeBudget. Pure
// functions; any thread. The estimates, in bytes (W x H the declared size, s the bytes of a
// sample, P(size) = pixels x bytes a pixel: 4, or 8 for a PNG of 16 bits a sample):
//   read by Qt     | P(decoded); when scaled to another size, P(decoded) + P(wanted) more (smooth
//                  | scaling works on a converted copy); when its orientation turns or mirrors
//                  | it, P(wanted) more; plus the format's own:
//   JPEG           | rows: (W rounded up to MCUs) x 8 Vmax x 4 x components (context, upsampled
//                  | and converted rows); with more than one scan or a progressive frame, the
//                  | whole coefficient array too: per component, (MCUs across x h) x (MCUs down x
//                  | v) blocks of 64 x 2 bytes (an MCU is 8 Hmax x 8 Vmax pixels), which scaling
//                  | does not shrink. Decoded at the scale Qt asks libjpeg for: n/8 of W x H, n
//                  | the smallest of 1 to 8 that is no smaller than wanted
//   GIF            | decoded: the logical screen (its frames are drawn on it), and a copy of it
//                  | (what a restoring frame puts back)
//   WebP           | the lossless decoder's pixels: 4 x W x H; an animated one's canvas (its
//                  | frames are drawn on it): 4 x W x H more
//   PNG, BMP       | nothing more
//   HEIF (libheif) | always decoded whole (at its grid or overlay canvas when larger): the file's
//                  | bytes + W x H x the larger of 4s + s for alpha + 4 (decoding: the planes at
//                  | full chroma, the coded pictures' own frames, the RGBA picture) and 8
//                  | (scaling: the RGBA picture and its converted copy) + P(wanted) when scaled
#pragma once

#include <QSize>
#include <cstdint>

#include "JpegScans.h"

namespace DecodeCost {
// Pixels x bytes a pixel.
uint64_t Pixels(QSize size, int bytesPerPixel = 4);
// The pictures a read by Qt makes: the decoded one, the scaled and the turned copies.
uint64_t Pictures(QSize decoded, QSize wanted, bool transformed, int bytesPerPixel = 4);

// The size libjpeg decodes a declared picture at for the wanted size.
QSize JpegDecoded(QSize declared, QSize wanted);
// A JPEG's own working memory, from its walk; its declared size stands in for a frame not read.
uint64_t JpegWorking(const JpegScans::Walk& walk, QSize declared);
uint64_t GifWorking(QSize screen);
uint64_t WebPWorking(QSize size, bool animated);

// A HEIF picture decoded whole at `canvas`, from a file of `fileBytes`, then scaled to `wanted`.
uint64_t Heif(QSize canvas, int bitsPerSample, bool alpha, uint64_t fileBytes, QSize wanted);
}  // namespace DecodeCost
