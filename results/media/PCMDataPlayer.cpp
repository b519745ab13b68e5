/*
 * Feeds raw sound to an audio sink without blocking: play() puts a piece into m_pending, Drain()
 * writes what the sink has room for, and a timer repeats Drain() until nothing waits. The timer
 * needs a running event loop; without one, waiting bytes move on only at the next play().
 */
#include "PCMDataPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>

#include "MediaBackend.h"
#include "NSLanguage.h"

namespace {
// A second of sound is 48000 bytes, so the sink's 12000 bytes last 250 ms and a tick every 5 ms
// refills them in time.
constexpr int kDrainIntervalMs = 5;
}

PCMDataPlayer::PCMDataPlayer(QObject* parent) : QObject(parent) {
    m_drainTimer.setParent(this);
    m_drainTimer.setInterval(kDrainIntervalMs);
    m_drainTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_drainTimer, &QTimer::timeout, this, &PCMDataPlayer::Drain);
}

PCMDataPlayer::~PCMDataPlayer() { stop(); }

QAudioFormat PCMDataPlayer::audioDescription() {
    QAudioFormat format;
    format.setSampleRate(24000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool PCMDataPlayer::reset() {
    stop();
    const QAudioDevice output = MediaBackend::DefaultOutput(&m_error);
    if (output.isNull()) return false;
    if (!output.isFormatSupported(audioDescription())) {
        m_error = Localized(QStringLiteral("AudioOutputFailed"));
        return false;
    }
    m_audioQueue = std::make_unique<QAudioSink>(output, audioDescription());
    // The sink's own buffer stands for the six queue buffers.
    m_audioQueue->setBufferSize(kBufferCount * kBufferSize);
    m_audioQueue->setVolume(m_volume);
    // The sink owns the device it returns; m_device only watches it.
    m_device = m_audioQueue->start();
    if (!m_device || m_audioQueue->error() != QAudio::NoError) {
        m_error = Localized(QStringLiteral("AudioOutputFailed"));
        m_audioQueue.reset();
        return false;
    }
    m_error.clear();
    return true;
}

void PCMDataPlayer::stop() {
    m_drainTimer.stop();
    m_pending.clear();
    if (m_audioQueue) {
        m_audioQueue->stop();
        // This drops the sound still buffered in the sink; the next line destroys the sink itself.
        m_audioQueue->reset();
        m_audioQueue.reset();
    }
    m_device.clear();
}

PCMDataPlayer::PlayResult PCMDataPlayer::play(const char* data, quint32 length) {
    // Must come before the piece is queued, as reset() calls stop(), which empties m_pending.
    if (!m_audioQueue && !reset()) return PlayResult::NoOutput;
    if (static_cast<int>(m_pending.size()) >= kBufferCount) {
        // The sink may have gained room since the last tick, so one more try comes before
        // refusing.
        Drain();
        if (static_cast<int>(m_pending.size()) >= kBufferCount) return PlayResult::Full;
    }
    // At most 2000 bytes are taken, so the caller has to split longer data.
    const quint32 size = length < quint32(kBufferSize) ? length : quint32(kBufferSize);
    m_pending.emplace_back(data, static_cast<qsizetype>(size));
    Drain();
    return PlayResult::Queued;
}

// Hands the sink as many waiting bytes as it has room for; a piece leaves its slot once all of
// its bytes are in.
void PCMDataPlayer::Drain() {
    while (!m_pending.empty() && m_device && m_audioQueue) {
        const qsizetype room = m_audioQueue->bytesFree();
        if (room <= 0) break;
        QByteArray& piece = m_pending.front();
        // With room for 500 bytes, a piece of 2000 keeps its last 1500 and its slot.
        const qint64 written = m_device->write(piece.constData(), std::min(room, piece.size()));
        if (written <= 0) break;
        if (written >= piece.size()) m_pending.pop_front();
        else piece.remove(0, written);
    }
    if (m_pending.empty()) m_drainTimer.stop();
    else if (!m_drainTimer.isActive()) m_drainTimer.start();
}

bool PCMDataPlayer::isPlaying() const {
    return !m_pending.empty() || (m_audioQueue && m_audioQueue->state() == QAudio::ActiveState);
}

void PCMDataPlayer::setVolume(double volume) {
    m_volume = volume;
    if (m_audioQueue) m_audioQueue->setVolume(volume);
}
