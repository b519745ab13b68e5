#include "PictureService.h"

#include <QFile>
#include <memory>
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

bool Send(MediaHelperChannel& channel, Kind kind, const std::vector<uint8_t>& body = {}) {
    return channel.Send(kind, body, kForever) == Io::Done;
}

enum class Step { Taken, Dropped, Broken };

// The program's word on a costly decode: Go or Drop; Broken when the channel broke or another came.
Step Next(MediaHelperChannel& channel) {
    MediaHelperChannel::Message message;
    if (channel.Receive(message, kForever) != Io::Done) return Step::Broken;
    if (message.kind == kDrop && !message.fd.Valid()) return Step::Dropped;
    return message.kind == kGo && !message.fd.Valid() ? Step::Taken : Step::Broken;
}

}  // namespace

bool Serve(MediaHelperChannel& channel, MediaHelperChannel::Message request, HelperLimits& limits) {
    ByteReader body(request.Body());
    const auto mode = body.U8();
    const std::optional<PictureReader::Target> target = ReadTarget(body);
    const auto reserved = body.U64();
    if (!request.fd.Valid() || !mode || *mode > kFollowed || !target || !reserved) return false;
    const bool sizeOnly = *mode == kSizeOnly;
    QFile file;
    if (lseek(request.fd.Get(), 0, SEEK_SET) != 0 || !file.open(request.fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Send(channel, kRefused);
    const bool heif = PictureReader::FormatOf(file.peek(PictureReader::kHeadBytes)) == PictureReader::Format::Heif;
    const uint64_t fileBytes = heif ? uint64_t(std::clamp<qint64>(file.size(), 0, HeifPicture::kMaxBytes)) : 0;
    if (!limits.AllowCpu(kPictureCpuSeconds) || !limits.AllowMemory(kHeaderAllowance + fileBytes)) return Send(channel, kRefused);
    std::unique_ptr<PictureStages> picture;
    if (heif) picture = std::make_unique<HeifPicture>(file);
    else picture = std::make_unique<PictureReading>(file, sizeOnly);
    const QSize shown = picture->Shown();
    if (!shown.isValid()) return Send(channel, kRefused);
    if (sizeOnly) return Send(channel, kShown, SizeBody(shown));
    const QSize wanted = PictureReader::Wanted(shown, *target);
    if (!PictureReader::WithinBudget(wanted)) return Send(channel, kRefused);
    const uint64_t cost = picture->Cost(wanted);
    if (cost > *reserved) {  // the program reserves it first
        std::vector<uint8_t> costBody = SizeBody(shown);
        Put64(costBody, cost);
        if (!Send(channel, kCost, costBody)) return false;
        if (*mode == kFollowed) return true;  // the next request is already on its way: this picture is left
        if (const Step step = Next(channel); step != Step::Taken) return step == Step::Dropped;
    }
    if (!limits.AllowMemory(cost + kDecodeAllowance)) return Send(channel, kRefused);
    QImage image = picture->Decode(wanted);
    image = HelperPixels::Sendable(std::move(image));
    if (image.isNull() || image.size() != wanted) return Send(channel, kRefused);
    return HelperPixels::Send(channel, kPicture, std::move(image), SizeBody(shown)) == Io::Done;
}

}  // namespace PictureService
