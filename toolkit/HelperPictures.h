// HelperPictures: the program's pictures from outside (a backup's pictures, the pictures at the
// addresses it names) decoded by a media helper (MediaHelperPool lends one), never by a decoder
// in the program: the helper is handed the open file, tells the size the picture shows at, then
// the memory its decode at the size asked takes, which is reserved from the program's
// DecodeBudget before it decodes (a decode waits its turn; past the whole budget the picture is
// refused), and hands back the pixels at exactly that size. A helper that crashes, hits its
// limits, stalls (kStepLimits) or answers out of the protocol ends that one picture, with a log
// line, and is ended; the next picture gets a fresh one. Free functions; any thread, decodes off
// the main thread (they may wait for their turn in the budget).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "HelperProgress.h"
#include "PictureReader.h"

namespace HelperPictures {
// How long the program waits for each answer of a helper: while it uses CPU, up to more than its
// own CPU limit for a request (MediaHelperProtocol::kPictureCpuSeconds), which ends one that spins.
inline constexpr HelperProgress::Limits kStepLimits{std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::minutes(5)};

// The picture in the open file `fd` (read from its start; the descriptor stays the caller's), at
// the target's size (its own without one); `shown`, when given, receives the size the picture
// shows at. Null when it is no picture read here, is past the budgets, cannot be decoded, or its
// helper failed (`what` names the file in the log).
QImage Read(int fd, const PictureReader::Target& target, const std::string& what, QSize* shown = nullptr);
// An open file of a picture, and what names it in the log.
struct File {
    int fd = -1;
    std::string what;
};
// The pictures of several files at one target's size, each handed to `done` with its index as it
// comes (null as for Read). They are asked of one helper at once, which decodes them one after
// the other under one reservation of the budget and sends its answers a few together (it wakes
// once for all, and the program once for a few); a picture that costs more than that reservation,
// or that the helper did not answer before it ended, is then read alone (Read), so that only a
// picture that ends a helper on its own gets null.
void ReadSeveral(std::span<const File> files, const PictureReader::Target& target,
                 const std::function<void(size_t, QImage)>& done);
// The same of bytes in memory (a picture fetched from an address).
QImage Read(const QByteArray& bytes, const PictureReader::Target& target, const std::string& what);
// The size the picture in the open file shows at (its header only); invalid as for Read.
QSize Size(int fd, const std::string& what);
}  // namespace HelperPictures
