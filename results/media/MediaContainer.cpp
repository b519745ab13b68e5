#include "MediaContainer.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "AviHeaders.h"
#include "MatroskaTracks.h"
#include "MovieTracks.h"
#include "PictureReader.h"
#include "RawFile.h"
#include "VoiceFile.h"

// The containers a player is given, by the file's first bytes:
//   offset | bytes                                   | container
//   0, 4   | size (4, big-endian), "ftyp"            | the movie family (mp4, mov, m4a, 3gp)
//   0, 8   | "RIFF", "AVI "                          | AVI
//   0      | 1A 45 DF A3                             | Matroska, WebM
//   0      | what VoiceFile::Container tells as mp3, aac, wav, ogg, caf or aiff
// An ID3v2 tag (mp3) begins with "ID3", version (2), flags (1, 0x10: a 10-byte footer follows the
// tag), and the size of what follows its 10-byte head as four 7-bit bytes.
// Rules: 1. anything else is refused (text, such as a playlist, a list of files or a manifest,
// begins with none of these); 2. a movie's first box is at most kMaxFirstBox bytes long (so no
// text can stand in its size field) and all its data lies in the file (MovieTracks::FramesInFile);
// 3. a player looks past an ID3v2 tag at what follows it as at a file's beginning: that must be
// an MPEG audio frame (FF) or padding (00), and lie in the file; 4. a video container's headers
// (a movie's tracks, an AVI's header list, a Matroska file's track entries) must be read whole,
// and every frame size they declare be within PictureReader's budget.

namespace MediaContainer {

namespace {

constexpr uint32_t kMaxFirstBox = 4096;
constexpr int kTagHead = 10;

// Up to `most` bytes from `at`; fewer at the end of the file, none past it.
QByteArray ReadAt(const RawFile& file, uint64_t at, int most) {
    const uint64_t size = file.Size();
    if (at >= size) return {};
    QByteArray bytes(qsizetype(std::min<uint64_t>(size - at, uint64_t(most))), '\0');
    if (!file.ReadAt(at, {reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size())})) return {};
    return bytes;
}

// Rule 3: the first byte after the ID3v2 tag the head begins.
bool FrameAfterTag(const RawFile& file, const QByteArray& head) {
    if (head.size() < kTagHead) return false;
    uint64_t length = kTagHead + (head[5] & 0x10 ? kTagHead : 0);
    for (int i = 6; i < kTagHead; ++i) length += uint64_t(head[i] & 0x7F) << (7 * (9 - i));
    const QByteArray next = ReadAt(file, length, 1);
    return next.size() == 1 && (uchar(next[0]) == 0xFF || next[0] == '\0');
}

// Rule 4: the frames the headers declare; the largest one's pixels go into `largest`.
Verdict FramesVerdict(const VideoFrames& frames, uint64_t* largest) {
    if (!frames) return Verdict::NotContained;
    const auto side = [](uint64_t value) { return int(std::min<uint64_t>(value, INT_MAX)); };
    for (const VideoFrame& frame : *frames) {
        if (!PictureReader::WithinBudget(QSize(side(frame.width), side(frame.height)))) return Verdict::FramesTooLarge;
        *largest = std::max(*largest, frame.width * frame.height);
    }
    return Verdict::Given;
}

Verdict Given(bool given) { return given ? Verdict::Given : Verdict::NotContained; }

}  // namespace

Verdict Check(const RawFile& file, uint64_t* largestFrame) {
    uint64_t largest = 0;
    if (!largestFrame) largestFrame = &largest;
    *largestFrame = 0;
    const QByteArray head = ReadAt(file, 0, VoiceFile::kHeadBytes);
    if (head.mid(4, 4) == "ftyp") {
        if (qFromBigEndian<quint32>(head.constData()) > kMaxFirstBox) return Verdict::NotContained;  // rule 2
        return FramesVerdict(MovieTracks::FramesInFile(file), largestFrame);
    }
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") return FramesVerdict(AviHeaders::Frames(file), largestFrame);
    if (head.startsWith("\x1A\x45\xDF\xA3")) return FramesVerdict(MatroskaTracks::Frames(file), largestFrame);
    const QString sound = VoiceFile::Container(head);
    if (sound == QStringLiteral("mp3") && head.startsWith("ID3")) return Given(FrameAfterTag(file, head));
    return Given(!sound.isEmpty() && sound != QStringLiteral("amr"));  // rule 1
}

}  // namespace MediaContainer
