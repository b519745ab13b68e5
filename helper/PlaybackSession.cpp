/*
 * Connects a Qt media player to a message channel in both directions. Player signals become
 * messages through Tell, while the socket notifier wakes Commands, which drains the channel and
 * hands what it reads to Take. Frames run on a credit of one: SendFrame sets m_frameOut, a frame
 * that comes meanwhile goes into m_waiting, and kFrameShown clears the flag and sends what waits.
 * A failed send or a refused command leads to End, which makes Play return.
 */
#include "PlaybackSession.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QUrl>
#include <sys/stat.h>

#include "ByteReader.h"
#include "HelperPixels.h"
#include "MediaHelperProtocol.h"
#include "PictureReader.h"

namespace {

using namespace MediaHelperProtocol;
using Clock = MediaHelperChannel::Clock;

// A size with a side above kMaxSide becomes the invalid QSize(). As a frame size that turns new
// frames off in FrameChanged instead of ending the session.
QSize Bounded(QSize size) {
    return size.isValid() && size.width() <= PictureReader::kMaxSide && size.height() <= PictureReader::kMaxSide ? size : QSize();
}

}  // namespace

// The channel is borrowed and must outlive the session. m_medium is declared before m_player, so
// it is destroyed after it and the descriptor stays open for as long as the player may read from
// it.
PlaybackSession::PlaybackSession(MediaHelperChannel& channel, UniqueFd medium, QSize frameSize, float volume)
    : m_channel(channel),
      m_medium(std::move(medium)),
      m_frameSize(Bounded(frameSize)),
      m_commands(channel.Socket(), QSocketNotifier::Read) {
    m_audio.setVolume(volume);
    m_player.setAudioOutput(&m_audio);  // the sound's decoder is made (and tells its errors) as it loads
    m_player.setVideoOutput(&m_sink);
    // The connections come before setSource, so that what the player reports while loading is
    // already passed on.
    connect(&m_commands, &QSocketNotifier::activated, this, &PlaybackSession::Commands);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &PlaybackSession::TellStatus);
    connect(&m_player, &QMediaPlayer::durationChanged, this, &PlaybackSession::TellStatus);
    connect(&m_player, &QMediaPlayer::hasVideoChanged, this, &PlaybackSession::TellStatus);
    connect(&m_player, &QMediaPlayer::hasAudioChanged, this, &PlaybackSession::TellStatus);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        std::vector<uint8_t> body;
        Put32(body, uint32_t(state));
        Tell(kState, body);
    });
    connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        std::vector<uint8_t> body;
        // Clamped before the cast, because -1 as an unsigned value would be told as
        // 18446744073709551615 ms.
        Put64(body, uint64_t(std::max<qint64>(0, ms)));
        Tell(kPosition, body);
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        std::vector<uint8_t> body;
        Put32(body, uint32_t(error));
        Tell(kError, body);
    });
    // Queued: the sink tells its new size with its lock held (a stop asked while playing does so
    // on this thread), and reading its size takes that lock again.
    connect(
        &m_sink, &QVideoSink::videoSizeChanged, this,
        [this] {
            std::vector<uint8_t> body;
            PutSize(body, Bounded(m_sink.videoSize()));
            Tell(kVideoSize, body);
        },
        Qt::QueuedConnection);
    // The automatic connection type runs FrameChanged on the session's thread even if the sink
    // emits from another, so m_frameOut and m_waiting need no lock.
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, &PlaybackSession::FrameChanged);
    // The descriptor's name opens the very file handed over (its own offset, never a wait).
    m_player.setSource(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(m_medium.Get())));
}

void PlaybackSession::UseDefaultOutput() {
    // Played to the output that is the default now (it may have changed since the start); without
    // one the picture plays alone (Qt's sound renderer would write to no device and crash).
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) return m_player.setAudioOutput(nullptr);
    if (m_audio.device() != output) m_audio.setDevice(output);
    // Attached again on each play, since an earlier one may have found no device and detached it.
    m_player.setAudioOutput(&m_audio);
}

int PlaybackSession::Play() { return m_loop.exec(); }

// With the notifier off, messages that arrive before the loop returns stay in the channel for its
// next reader. The exit only marks the loop as done, so callers must return by themselves.
void PlaybackSession::End(int code) {
    m_commands.setEnabled(false);
    m_loop.exit(code);
}

void PlaybackSession::Tell(uint32_t kind, const std::vector<uint8_t>& body) {
    if (m_channel.Send(kind, body, Clock::time_point::max()) != MediaHelperChannel::Io::Done) End();
}

// Four signals share this one full snapshot, so the program need not combine partial changes.
// Without video the natural size stays invalid.
void PlaybackSession::TellStatus() {
    QSize natural;
    if (m_player.hasVideo()) natural = m_player.metaData().value(QMediaMetaData::Resolution).toSize();
    // Metadata without a resolution converts to an invalid size, which counts as empty; the sink's
    // size then stands in.
    if (m_player.hasVideo() && natural.isEmpty()) natural = m_sink.videoSize();
    std::vector<uint8_t> body;
    Put32(body, uint32_t(m_player.mediaStatus()));
    Put64(body, uint64_t(std::max<qint64>(0, m_player.duration())));
    body.push_back(m_player.hasVideo() ? 1 : 0);
    body.push_back(m_player.hasAudio() ? 1 : 0);
    PutSize(body, Bounded(natural));
    Tell(kStatus, body);
}

void PlaybackSession::Commands() {
    for (;;) {
        MediaHelperChannel::Message command;
        // A deadline already past makes this a poll: the loop takes what has arrived and never
        // holds up the event loop.
        switch (m_channel.Receive(command, Clock::time_point::min())) {
        case MediaHelperChannel::Io::TimedOut: return;  // none more has arrived
        case MediaHelperChannel::Io::Closed: return End();
        case MediaHelperChannel::Io::Done:
            // An end message with a body or a descriptor falls through to Take, which has no case
            // for it and so refuses it.
            if (command.kind == kEndMedia && command.size == 0 && !command.fd.Valid()) {
                return End(kEndedByProgram);  // what follows is the next request's
            }
            if (!Take(command)) return End();
            break;
        }
    }
}

// Accepted once per session: a second descriptor is refused while the first is held. The capacity
// is read from the file itself, and SendFrame compares each image with it.
bool PlaybackSession::TakeFrameMemory(MediaHelperChannel::Message& command) {
    struct stat file {};
    if (!command.fd.Valid() || command.size != 0 || m_frameMemory.Valid() || fstat(command.fd.Get(), &file) != 0) return false;
    m_frameMemory = std::move(command.fd);
    m_frameMemoryBytes = uint64_t(std::max<off_t>(0, file.st_size));
    return true;
}

bool PlaybackSession::Take(MediaHelperChannel::Message& command) {
    if (command.kind == kFrameMemory) return TakeFrameMemory(command);
    // Past this point a descriptor belongs to no command, so one that carries it breaks the
    // protocol.
    if (command.fd.Valid()) return false;
    ByteReader body(command.Body());
    switch (command.kind) {
    case kPlay:
        UseDefaultOutput();
        m_player.play();
        return true;
    case kPause: m_player.pause(); return true;
    case kStop: m_player.stop(); return true;
    case kSeek:
        // A larger value would turn negative as a qint64.
        if (const auto ms = body.U64(); ms && *ms <= uint64_t(INT64_MAX)) {
            m_player.setPosition(qint64(*ms));
            return true;
        }
        return false;
    case kVolume:
        if (const auto volume = body.U32()) {
            // Volume comes in thousandths: 250 gives 0.25, and 4000 is cut to 1000 and gives 1.0.
            m_audio.setVolume(float(std::min<uint32_t>(*volume, 1000)) / 1000.0f);
            return true;
        }
        return false;
    case kFrameSize: {
        const std::optional<QSize> size = ReadSize(body);
        if (!size) return false;
        // A frame already waiting is scaled to the new size too, since SendFrame reads m_frameSize
        // only when it converts.
        m_frameSize = Bounded(*size);
        return true;
    }
    case kFrameShown:
        // Cleared before SendFrame, which sets it again; the other way round, two frames could be
        // out at once. The exchange empties m_waiting so that the same frame is not sent twice.
        m_frameOut = false;
        if (m_waiting.isValid()) SendFrame(std::exchange(m_waiting, QVideoFrame()));
        return true;
    default: return false;
    }
}

// While one frame is out, newer ones replace each other: of A, B and C arriving in a row, A is
// sent, C overwrites B, and C follows once A was shown.
void PlaybackSession::FrameChanged(const QVideoFrame& frame) {
    if (!m_frameSize.isValid() || !frame.isValid()) return;
    if (m_frameOut) m_waiting = frame;  // sent once the program took the last
    else SendFrame(frame);
}

void PlaybackSession::SendFrame(const QVideoFrame& frame) {
    QImage image = frame.toImage();
    if (image.isNull()) return;
    // Only shrinks: 1920x1080 for a 640x640 frame size becomes 640x360, while 320x240 goes out as
    // it is.
    if (image.width() > m_frameSize.width() || image.height() > m_frameSize.height())
        image = image.scaled(m_frameSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = HelperPixels::Sendable(std::move(image));
    if (image.isNull()) return;
    // Set only once there is an image to send; set earlier, an early return would leave it waiting
    // for a kFrameShown that answers nothing.
    m_frameOut = true;
    // Worked out before the image is moved away below.
    const bool inMemory = m_frameMemory.Valid() && uint64_t(image.sizeInBytes()) <= m_frameMemoryBytes;
    const MediaHelperChannel::Io sent =
        inMemory ? HelperPixels::SendThrough(m_channel, kFrameInMemory, m_frameMemory.Get(), m_frameMemoryBytes, std::move(image))
                 : HelperPixels::Send(m_channel, kFrame, std::move(image));
    if (sent != MediaHelperChannel::Io::Done) End();
}
