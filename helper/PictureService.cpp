#include "PictureService.h"

#include <QFile>
#include <memory>
#include <new>
#include <unistd.h>

#include "ByteReader.h"
#include "HeifPicture.h"
#include "HelperLimits.h"
#include "HelperPixels.h"
#include "MediaHelperProtocol.h"
#include "PictureReading.h"

namespace PictureService {

namespace {

using namespace MediaHelperProtocol;
using Clock = MediaHelperChannel::Clock;
using Io = MediaHelperChannel::Io;

// The program waits on its own deadline; the helper waits for as long as the program lives.
constexpr Clock::time_point kForever = Clock::time_point::max();

enum class Step { Taken, Dropped, Broken };

// The program's word on a costly decode: Go or Drop; Broken when the channel broke or another came.
Step Next(MediaHelperChannel& channel) {
    MediaHelperChannel::Message message;
    if (channel.Receive(message, kForever) != Io::Done) return Step::Broken;
    if (message.kind == kDrop && !message.fd.Valid()) return Step::Dropped;
    return message.kind == kGo && !message.fd.Valid() ? Step::Taken : Step::Broken;
}

}  // namespace

bool Answers::Flush() {
    if (m_count == 0) return true;
    const bool sent = m_channel.SendFramed(m_held, kForever) == Io::Done;
    m_held.clear();
    m_count = 0;
    return sent;
}

bool Answers::Give(bool followed, uint32_t kind, std::vector<uint8_t> body, QImage image) {
    // Copied into the held answers, the picture's own memory goes at once: what is held keeps one
    // block of memory, not one for each picture. One that does not fit goes at once.
    bool framed = false;
    if (followed) {
        const size_t before = m_held.size();
        try {
            framed = image.isNull() ? MediaHelperChannel::Frame(m_held, kind, body) : HelperPixels::Frame(m_held, kind, image, body);
        } catch (const std::bad_alloc&) {
            m_held.resize(before);  // no part of it is held
        }
    }
    if (!framed) {
        if (!Flush()) return false;
        if (image.isNull()) return m_channel.Send(kind, body, kForever) == Io::Done;
        return HelperPixels::Send(m_channel, kind, std::move(image), std::move(body)) == Io::Done;
    }
    const Clock::time_point now = Clock::now();
    if (m_count++ == 0) m_firstHeld = now;
    const bool hold = m_count < kMostHeld && now - m_firstHeld < kHoldFor && m_channel.Waiting();
    return hold || Flush();
}

bool Serve(Answers& answers, MediaHelperChannel::Message request, HelperLimits& limits) {
    MediaHelperChannel& channel = answers.Channel();
    ByteReader body(request.Body());
    const auto mode = body.U8();
    const std::optional<PictureReader::Target> target = ReadTarget(body);
    const auto reserved = body.U64();
    if (!request.fd.Valid() || !mode || *mode > kFollowed || !target || !reserved) return false;
    const bool followed = *mode == kFollowed;
    const auto Send = [&](Kind kind, std::vector<uint8_t> answer = {}) { return answers.Give(followed, kind, std::move(answer)); };
    const bool sizeOnly = *mode == kSizeOnly;
    QFile file;
    if (lseek(request.fd.Get(), 0, SEEK_SET) != 0 || !file.open(request.fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Send(kRefused);
    const bool heif = PictureReader::FormatOf(file.peek(PictureReader::kHeadBytes)) == PictureReader::Format::Heif;
    const uint64_t fileBytes = heif ? uint64_t(std::clamp<qint64>(file.size(), 0, HeifPicture::kMaxBytes)) : 0;
    if (!limits.AllowCpu(kPictureCpuSeconds) || !limits.AllowMemory(kHeaderAllowance + fileBytes)) return Send(kRefused);
    std::unique_ptr<PictureStages> picture;
    if (heif) picture = std::make_unique<HeifPicture>(file);
    else picture = std::make_unique<PictureReading>(file, sizeOnly);
    const QSize shown = picture->Shown();
    if (!shown.isValid()) return Send(kRefused);
    if (sizeOnly) return Send(kShown, SizeBody(shown));
    const QSize wanted = PictureReader::Wanted(shown, *target);
    if (!PictureReader::WithinBudget(wanted)) return Send(kRefused);
    const uint64_t cost = picture->Cost(wanted);
    if (cost > *reserved) {  // the program reserves it first
        std::vector<uint8_t> costBody = SizeBody(shown);
        Put64(costBody, cost);
        if (!Send(kCost, std::move(costBody))) return false;
        if (followed) return true;  // the next request is already on its way: this picture is left
        if (const Step step = Next(channel); step != Step::Taken) return step == Step::Dropped;
    }
    if (!limits.AllowMemory(cost + kDecodeAllowance)) return Send(kRefused);
    QImage image = picture->Decode(wanted);
    image = HelperPixels::Sendable(std::move(image));
    if (image.isNull() || image.size() != wanted) return Send(kRefused);
    return answers.Give(followed, kPicture, SizeBody(shown), std::move(image));
}

}  // namespace PictureService
