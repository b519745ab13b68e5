// HeifPicture: one HEIF/HEIC picture of the helper decoded in steps (PictureStages) through
// libheif: the file's bytes read whole (at most kMaxBytes), the canvases of its grids and
// overlays (HeifCanvas) and its declared size held to PictureReader's budget before anything is
// decoded, libheif itself refusing any picture with a longer side; its primary picture, rotated
// as stored, decoded whole and scaled to the size wanted. Owns the bytes and libheif's handles;
// one thread at a time.
#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

#include "PictureStages.h"

class QIODevice;
struct heif_context;
struct heif_image_handle;

class HeifPicture : public PictureStages {
public:
    static constexpr qint64 kMaxBytes = qint64(256) << 20;  // far above any photo of a phone

    // Reads the file from the device's position.
    explicit HeifPicture(QIODevice& device);
    ~HeifPicture() override;

    QSize Shown() const override { return m_declared; }
    uint64_t Cost(QSize wanted) const override;
    QImage Decode(QSize wanted) override;

private:
    struct ContextFree {
        void operator()(heif_context* c) const;
    };
    struct HandleFree {
        void operator()(heif_image_handle* h) const;
    };

    QByteArray m_bytes;
    QSize m_canvas;    // the largest grid or overlay canvas; empty: none
    QSize m_declared;  // invalid: refused
    std::unique_ptr<heif_context, ContextFree> m_context;
    std::unique_ptr<heif_image_handle, HandleFree> m_handle;
};
