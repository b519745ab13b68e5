#include "PlaybackService.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>

#include "ByteReader.h"
#include "HelperLimits.h"
#include "MediaHelperProtocol.h"
#include "PlaybackSession.h"

namespace PlaybackService {

void Prepare() {
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoOutput(&sink);
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        QAudioOutput audio;
        player.setAudioOutput(&audio);
        player.setAudioOutput(nullptr);
    }
}

int Run(MediaHelperChannel& channel, MediaHelperChannel::Message request, HelperLimits& limits) {
    ByteReader body(request.Body());
    const std::optional<QSize> frameSize = MediaHelperProtocol::ReadSize(body);
    const auto volume = body.U32();
    const auto allowance = body.U64();
    if (!request.fd.Valid() || !frameSize || !volume || !allowance) return 1;
    if (!limits.AllowCpu(0) || !limits.AllowMemory(*allowance)) return 1;
    PlaybackSession session(channel, std::move(request.fd), *frameSize, float(std::min<uint32_t>(*volume, 1000)) / 1000.0f);
    return QCoreApplication::exec();
}

}  // namespace PlaybackService
