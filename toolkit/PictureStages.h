// PictureStages: one picture's decode taken in steps, so that the memory it takes can be reserved
// between them (DecodeBudget, in the program, for a decode in a media helper): the size it shows
// at, read from its header when it is made; the memory its decode at a wanted size takes; the
// decode. Implemented for the formats Qt reads (PictureReading) and for HEIF (the helper's
// HeifPicture). One thread at a time.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

class PictureStages {
public:
    virtual ~PictureStages() = default;
    // The size the picture shows at (orientation applied); invalid when it is no picture read
    // here or it is past the budget of pixels.
    virtual QSize Shown() const = 0;
    // The bytes its decode at `wanted` takes (DecodeCost); only when Shown() is valid.
    virtual uint64_t Cost(QSize wanted) const = 0;
    // The picture at exactly `wanted`, orientation applied; null when it cannot be decoded.
    virtual QImage Decode(QSize wanted) = 0;
};
