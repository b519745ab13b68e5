#include "JpegScans.h"

#include <QByteArray>
#include <QIODevice>

// A JPEG file is a row of markers, each FF (any number of FF fill bytes may stand before it)
// and a code:
//   code          | what follows the code
//   D8 (SOI)      | nothing: the file's first marker
//   D0-D7, 01     | nothing (restart markers, TEM)
//   D9 (EOI)      | nothing: the picture ends
//   DA (SOS)      | length (2, big-endian, counting itself) and the scan's head, then the scan's
//                 | entropy-coded bytes, in which FF stands only as FF 00 or a restart marker
//   C0-C3, C5-C7, | a frame header (SOFn; C2, C6, CA, CE: progressive): length (2), precision
//   C9-CB, CD-CF  | (1), height (2), width (2), components (1), per component: id (1),
//                 | sampling factors (1: horizontal << 4 | vertical), table (1)
//   any other     | length (2, big-endian, counting itself), then the rest of the segment
// Rules: S1. the next marker is found as the decoder finds it: past any byte that is no FF, past
// FF fill bytes and FF 00; so the entropy-coded bytes of a scan are passed over too; S2. a
// segment is passed over by its length (a length below 2 passes over nothing more), as the
// decoder does; S3. every SOS is a scan; the walk ends at EOI or the end of the file. Counting
// any marker the decoder might take for a scan is the safe side: the count is never too low;
// S4. the first frame header read whole is the picture's (the decoder refuses a second one).

namespace JpegScans {

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr uchar kFill = 0xFF;
constexpr uchar kStartOfScan = 0xDA;
constexpr uchar kEndOfImage = 0xD9;

// The device's bytes, a chunk at a time.
class Bytes {
public:
    explicit Bytes(QIODevice& device) : m_device(device) {}

    bool Next(uchar& byte) {
        if (!Fill()) return false;
        byte = uchar(m_chunk[m_at++]);
        return true;
    }
    // Passes over bytes up to the next FF, which is read (rule S1).
    bool ToFill() {
        while (Fill()) {
            const qsizetype fill = m_chunk.indexOf(char(kFill), m_at);
            if (fill >= 0) {
                m_at = fill + 1;
                return true;
            }
            m_at = m_chunk.size();
        }
        return false;
    }
    // The next `count` bytes; false when the file ends first.
    bool Take(int count, QByteArray& out) {
        out.clear();
        uchar byte = 0;
        while (out.size() < count && Next(byte)) out.append(char(byte));
        return out.size() == count;
    }
    bool Skip(qint64 count) {
        while (count > 0 && Fill()) {
            const qint64 taken = std::min<qint64>(count, m_chunk.size() - m_at);
            m_at += taken;
            count -= taken;
        }
        return count == 0;
    }

private:
    bool Fill() {
        if (m_at < m_chunk.size()) return true;
        m_chunk = m_device.read(kChunk);
        m_at = 0;
        return !m_chunk.isEmpty();
    }

    QIODevice& m_device;
    QByteArray m_chunk;
    qsizetype m_at = 0;
};

// The code of the next marker (rule S1); nothing at the end of the file.
bool NextMarker(Bytes& bytes, uchar& code) {
    for (;;) {
        if (!bytes.ToFill()) return false;
        do {
            if (!bytes.Next(code)) return false;
        } while (code == kFill);
        if (code != 0x00) return true;
    }
}

bool Standalone(uchar code) { return code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

// SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool FrameHeader(uchar code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }

// The frame a frame header's body (after its length) declares; nothing when it is cut short.
std::optional<Frame> FrameOf(uchar code, const QByteArray& body) {
    const auto at = [&](int i) { return int(uchar(body[i])); };
    if (body.size() < 6) return std::nullopt;
    Frame frame;
    frame.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
    frame.height = at(1) << 8 | at(2);
    frame.width = at(3) << 8 | at(4);
    const int count = at(5);
    if (body.size() < 6 + 3 * count) return std::nullopt;
    for (int c = 0; c < count; ++c) frame.components.push_back({at(7 + 3 * c) >> 4, at(7 + 3 * c) & 0x0F});
    return frame;
}

}  // namespace

Walk Read(QIODevice& device, int stopAfter) {
    Bytes bytes(device);
    Walk walk;
    uchar code = 0;
    while (walk.scans <= stopAfter && NextMarker(bytes, code) && code != kEndOfImage) {  // rule S3
        if (Standalone(code)) continue;
        uchar high = 0, low = 0;
        if (!bytes.Next(high) || !bytes.Next(low)) break;
        if (code == kStartOfScan) ++walk.scans;
        const int length = high << 8 | low;
        if (length <= 2) continue;  // rule S2
        if (!walk.frame && FrameHeader(code)) {  // rule S4
            QByteArray body;
            if (!bytes.Take(length - 2, body)) break;
            walk.frame = FrameOf(code, body);
        } else if (!bytes.Skip(length - 2)) {
            break;
        }
    }
    return walk;
}

}  // namespace JpegScans
