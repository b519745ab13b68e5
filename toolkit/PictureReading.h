// PictureReading: one picture of a format Qt reads here (PictureReader::Format: JPEG, PNG, GIF,
// BMP, WebP) decoded in steps (PictureStages), by the rules of PictureReader: its format from its
// first bytes, read only by the reader of that format, its declared size held to the budget and
// a JPEG's scans counted before anything is decoded, the decode's memory estimated from its
// header (DecodeCost). The device is read from its position at construction and must stay open
// and able to seek back to it. One thread at a time.
#pragma once

#include <QByteArray>
#include <QImageReader>

#include "JpegScans.h"
#include "PictureReader.h"
#include "PictureStages.h"

class PictureReading : public PictureStages {
public:
    // Reads the header; with `sizeOnly` a JPEG's scans are not counted, and Decode gives nothing.
    explicit PictureReading(QIODevice& device, bool sizeOnly = false);

    QSize Shown() const override { return m_shown; }
    uint64_t Cost(QSize wanted) const override;
    QImage Decode(QSize wanted) override;

private:
    QByteArray m_head;
    PictureReader::Format m_format = PictureReader::Format::None;
    JpegScans::Walk m_walk;
    QImageReader m_reader;
    QSize m_shown;
    bool m_turned = false;
    bool m_sizeOnly = false;
};
