// HeifCanvas: the canvas sizes a HEIF file's derived pictures (a grid of tiles, an overlay)
// declare in their own descriptors. libheif allocates such a picture by that canvas, not by the
// size its properties declare, so a few kilobytes can ask for gigabytes: the picture decoder
// holds the canvases to its budget before libheif decodes anything. Reads the file's bytes in
// memory; pure function; any thread.
#pragma once

#include <QSize>
#include <cstdint>
#include <optional>
#include <span>

namespace HeifCanvas {
// The largest canvas (by pixels) of the file's grid and overlay items; an empty size when it has
// none; nothing when the boxes that locate them cannot be read (the rules of HeifCanvas.cpp).
std::optional<QSize> Largest(std::span<const uint8_t> file);
}  // namespace HeifCanvas
