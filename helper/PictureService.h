// PictureService: the helper's side of one picture (MediaHelperProtocol): the file handed over as
// a descriptor is read from its start by PictureReading (the formats Qt reads) or HeifPicture,
// each step under its limits (HelperLimits): the header within kHeaderAllowance of memory (and
// the bytes of a HEIF file), the decode within its cost, which the program reserved, and
// kDecodeAllowance, the whole picture within kPictureCpuSeconds of CPU time. The picture goes
// back at the size the program asked, in a format of 4 bytes a pixel
// (MediaHelperProtocol::PixelFormat). The helper's one thread.
#pragma once

#include <QImage>
#include <chrono>
#include <vector>

#include "MediaHelperChannel.h"

class HelperLimits;

namespace PictureService {

// The answers to the program's requests. Those to pictures asked several at once (kFollowed) are
// held while the next request of the few already waits, and go together when none does, when
// eight are held or after kHoldFor: the program then wakes once for a few pictures, not for each.
// Any other answer goes at once, after those held.
class Answers {
public:
    static constexpr size_t kMostHeld = 8;
    static constexpr std::chrono::milliseconds kHoldFor{50};

    explicit Answers(MediaHelperChannel& channel) : m_channel(channel) {}
    MediaHelperChannel& Channel() { return m_channel; }
    // An answer of `kind`, its body and then the rows of `image` (none when null); held when
    // `followed`, as above. False when the channel broke.
    bool Give(bool followed, uint32_t kind, std::vector<uint8_t> body = {}, QImage image = {});
    // Sends what is held; false when the channel broke.
    bool Flush();

private:
    MediaHelperChannel& m_channel;
    std::vector<uint8_t> m_held;  // the answers held, framed; its room is kept for the next few
    size_t m_count = 0;           // of answers held
    MediaHelperChannel::Clock::time_point m_firstHeld;
};

// Serves the picture asked for by `request` (ReadPicture) to its end; false when the channel
// broke or the program broke the protocol (the helper then ends).
bool Serve(Answers& answers, MediaHelperChannel::Message request, HelperLimits& limits);

}  // namespace PictureService
