#include "HelperPlayer.h"

#include "ByteReader.h"
#include "HelperPixels.h"
#include "MediaHelperPool.h"
#include "MediaHelperProtocol.h"

namespace {

using namespace MediaHelperProtocol;

uint32_t Thousandths(float volume) { return uint32_t(std::clamp(volume, 0.0f, 1.0f) * 1000.0f + 0.5f); }

}  // namespace

HelperPlayer::HelperPlayer(QObject* parent) : QObject(parent) {
    connect(&m_watchdog, &QTimer::timeout, this, &HelperPlayer::Watch);
    // Past the first frame's paint (a repaint is a posted event of low priority: a call queued
    // now would come before it, and a helper's start takes a millisecond or two).
    m_warmSoon.setSingleShot(true);
    m_warmSoon.setInterval(50);
    connect(&m_warmSoon, &QTimer::timeout, this, &HelperPlayer::WarmNext);
}

HelperPlayer::~HelperPlayer() { Close(); }

qint64 HelperPlayer::HelperProcessId() const { return m_lease ? m_lease->ProcessId() : 0; }

void HelperPlayer::Open(std::unique_ptr<BackupMediaSource> source, QSize frameSize, float volume) {
    Close();
    m_failed = false;
    m_status = QMediaPlayer::LoadingMedia;
    m_state = QMediaPlayer::StoppedState;
    m_duration = m_position = 0;
    m_hasVideo = m_hasAudio = m_playAsked = m_delivered = false;
    m_playedFrom = 0;
    m_halt = 0;
    m_natural = {};
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    m_frameSize = m_largestFrame = frameSize.isValid() ? frameSize : QSize(0, 0);
    m_source = std::move(source);
    if (!m_source) return Fail();
    const bool warmed = std::exchange(m_warmed, false);
    m_lease = std::make_unique<HelperLease>(m_source->Name().toStdString(), false);
    if (!warmed) WarmNext();  // the last medium asked for none: this one's start is not spared
    std::vector<uint8_t> body;
    PutSize(body, m_frameSize);
    Put32(body, Thousandths(m_volume));
    Put64(body, PlaybackAllowance(m_source->LargestFrame()));
    if (!*m_lease || !m_lease->Ask(kOpenMedia, body, m_source->Descriptor())) return Fail();
    m_frameMemory = FrameMemory::Take();  // without one, frames come through the channel
    if (m_frameMemory.Valid() && !m_lease->Ask(kFrameMemory, {}, m_frameMemory.Descriptor())) return Fail();
    m_answers = new QSocketNotifier(m_lease->Socket(), QSocketNotifier::Read, this);
    connect(m_answers, &QSocketNotifier::activated, this, &HelperPlayer::Answers);
    m_progress.emplace(m_lease->ProcessId(), kStallLimits);
    m_watchdog.setInterval(int(m_progress->Interval().count()));
    m_watchdog.start();
}

void HelperPlayer::WarmNext() {
    if (m_warmed) return;
    m_warmed = true;
    MediaHelperPool::Process().WarmPlayer();
}

void HelperPlayer::Close() {
    if (m_warmSoon.isActive()) {  // closed before its first frame's paint: the next is prepared now
        m_warmSoon.stop();
        WarmNext();
    }
    m_watchdog.stop();
    delete m_answers;
    m_progress.reset();
    // A helper that played without fault ends the medium (it lets go of the file and the frame
    // memory, which Open takes only once it has a lease) and plays the next; one that failed was
    // ended.
    if (m_lease) m_lease->EndMedium(std::exchange(m_frameMemory, {}));
    m_lease.reset();
    m_source.reset();
    m_state = QMediaPlayer::StoppedState;
    m_playAsked = false;
    m_halt = 0;
}

void HelperPlayer::Ask(uint32_t kind, const std::vector<uint8_t>& body) {
    if (!m_lease || m_failed) return;
    if (!m_lease->Ask(kind, body)) Fail();
}

void HelperPlayer::Play() {
    if (!m_playAsked && !m_delivered) m_playedFrom = m_position;
    m_playAsked = true;
    m_halt = 0;  // a pause or stop held back is overtaken
    if (m_progress) m_progress->Heard();
    Ask(kPlay);
}

void HelperPlayer::Pause() { Halt(kPause); }

void HelperPlayer::Stop() { Halt(kStop); }

void HelperPlayer::Halt(uint32_t kind) {
    if (Owed()) {  // until it has played (a medium paused before its first frame shows none)
        m_halt = kind;
        return;
    }
    m_playAsked = false;
    Ask(kind);
}

void HelperPlayer::Delivered() {
    if (m_delivered) return;
    m_delivered = true;
    if (m_halt) Halt(std::exchange(m_halt, 0));
}

void HelperPlayer::SetPosition(qint64 ms) {
    std::vector<uint8_t> body;
    Put64(body, uint64_t(std::max<qint64>(0, ms)));
    m_position = std::max<qint64>(0, ms);
    if (!m_delivered) m_playedFrom = m_position;
    Ask(kSeek, body);
}

void HelperPlayer::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    std::vector<uint8_t> body;
    Put32(body, Thousandths(m_volume));
    Ask(kVolume, body);
}

void HelperPlayer::SetFrameSize(QSize size) {
    m_frameSize = size.isValid() ? size : QSize(0, 0);
    m_largestFrame = m_largestFrame.expandedTo(m_frameSize);
    std::vector<uint8_t> body;
    PutSize(body, m_frameSize);
    Ask(kFrameSize, body);
}

bool HelperPlayer::Expecting() const {
    if (m_status == QMediaPlayer::NoMedia || m_status == QMediaPlayer::LoadingMedia) return true;
    return Owed() || (m_playAsked && m_status != QMediaPlayer::EndOfMedia && m_status != QMediaPlayer::InvalidMedia);
}

bool HelperPlayer::FramesAsked() const { return m_hasVideo && !m_frameSize.isEmpty(); }

void HelperPlayer::Watch() {
    if (!m_lease || m_failed || !Expecting()) return;
    if (!m_progress || !m_progress->Stalled()) return;
    m_lease->Fail("stalled");
    Fail();
}

void HelperPlayer::Fail() {
    if (m_failed) return;
    m_failed = true;
    WarmNext();
    m_watchdog.stop();
    if (m_answers) m_answers->setEnabled(false);
    // Told once the caller's own handlers have returned (Open may fail within them).
    QMetaObject::invokeMethod(this, &HelperPlayer::HelperFailed, Qt::QueuedConnection);
}

void HelperPlayer::Answers() {
    const QPointer<HelperPlayer> alive(this);
    while (alive && m_lease && !m_failed) {
        std::optional<HelperLease::Message> answer = m_lease->Poll();
        if (!answer) {
            if (m_lease->Failed()) Fail();
            return;
        }
        // While a medium owes what it plays, only that is progress: whatever else it tells does
        // not hold off the watchdog.
        const bool owed = Owed();
        if (!Take(*answer) && alive && m_lease) {
            m_lease->Fail("answered out of the protocol");
            Fail();
        }
        if (alive && m_progress && (!owed || !Owed())) m_progress->Heard();
    }
}

bool HelperPlayer::TakeStatus(HelperLease::Message& answer) {
    ByteReader body(answer.Body());
    const auto status = body.U32();
    const auto duration = body.U64();
    const auto video = body.U8(), audio = body.U8();
    const auto natural = ReadSize(body);
    if (!status || *status > QMediaPlayer::InvalidMedia || !duration || *duration > uint64_t(INT64_MAX) || !video || !audio ||
        !natural)
        return false;
    m_duration = qint64(*duration);
    m_hasVideo = *video != 0;
    m_hasAudio = *audio != 0;
    if (!natural->isEmpty()) m_natural = *natural;
    const auto changed = QMediaPlayer::MediaStatus(*status);
    if (changed == QMediaPlayer::EndOfMedia && Owed()) {  // it can show nothing now: it failed
        m_lease->Fail("came to the medium's end without playing it");
        Fail();
        return true;
    }
    if (changed != m_status) {
        m_status = changed;
        if (!m_hasVideo && (changed == QMediaPlayer::LoadedMedia || changed == QMediaPlayer::BufferedMedia)) WarmNext();
        emit mediaStatusChanged(changed);
    }
    return true;
}

bool HelperPlayer::Take(HelperLease::Message& answer) {
    ByteReader body(answer.Body());
    switch (answer.kind) {
    case kStatus: return TakeStatus(answer);
    case kState: {
        const auto state = body.U32();
        if (!state || *state > QMediaPlayer::PausedState) return false;
        if (QMediaPlayer::PlaybackState(*state) != m_state) {
            m_state = QMediaPlayer::PlaybackState(*state);
            emit playbackStateChanged(m_state);
        }
        return true;
    }
    case kPosition: {
        const auto ms = body.U64();
        if (!ms || *ms > uint64_t(INT64_MAX)) return false;
        m_position = qint64(*ms);
        // Sound plays when its position moves within it; the end's position is told also when
        // nothing played.
        if (!FramesAsked() && m_position != m_playedFrom && (m_duration <= 0 || m_position < m_duration)) Delivered();
        emit positionChanged(m_position);
        return true;
    }
    case kVideoSize: {
        const auto natural = ReadSize(body);
        if (!natural) return false;
        if (!natural->isEmpty() && *natural != m_natural) {
            m_natural = *natural;
            emit videoSizeChanged(m_natural);
        }
        return true;
    }
    case kError: {
        const auto error = body.U32();
        if (!error || *error > QMediaPlayer::AccessDeniedError) return false;
        emit errorOccurred(QMediaPlayer::Error(*error));
        return true;
    }
    case kFrame:
    case kFrameInMemory: {
        const QImage frame = answer.kind == kFrame ? HelperPixels::Take(answer, 0, m_largestFrame)
                                                   : HelperPixels::TakeFrom(answer, m_largestFrame, m_frameMemory.Descriptor(), FrameMemory::kBytes);
        if (frame.isNull()) return false;
        Ask(kFrameShown);
        Delivered();
        if (!m_warmed && !m_warmSoon.isActive()) m_warmSoon.start();
        emit frameArrived(frame);
        return true;
    }
    default: return false;
    }
}
