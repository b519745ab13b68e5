/*
 * Plays PCM samples held in memory: the audio sink pulls them from m_buffer, whose read position
 * also serves currentTime and seeking. play() resumes a suspended sink or else makes a new one.
 * stop() drops the sink but leaves the read position, so a caller who wants the start again also
 * calls setCurrentTime(0).
 */
#include "AmrDataPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>

#include "MediaBackend.h"
#include "NSLanguage.h"
#include "PCMDataPlayer.h"

namespace {
constexpr double kBytesPerSecond = 48000.0;  // 24000 samples of 2 bytes
}

AmrDataPlayer::AmrDataPlayer(const QByteArray& pcm, QObject* parent) : SystemAudioPlayer(parent), m_pcm(pcm) {
    m_buffer.setBuffer(&m_pcm);
    m_buffer.open(QIODevice::ReadOnly);
}

AmrDataPlayer::~AmrDataPlayer() { stop(); }

double AmrDataPlayer::duration() const { return m_pcm.size() / kBytesPerSecond; }

double AmrDataPlayer::currentTime() const {
    // With the buffer at byte 48000 and 9600 bytes still waiting in the sink, 38400 / 48000 gives
    // 0.8 s.
    qint64 position = m_buffer.pos();
    if (m_sink) position -= m_sink->bufferSize() - m_sink->bytesFree();  // not yet heard
    return std::max<qint64>(0, position) / kBytesPerSecond;
}

void AmrDataPlayer::setCurrentTime(double seconds) {
    // Clearing the lowest bit keeps the position on a whole 2-byte sample: byte 3 becomes 2.
    const qint64 byte = static_cast<qint64>(std::clamp(seconds, 0.0, duration()) * kBytesPerSecond) & ~qint64(1);
    m_buffer.seek(byte);
}

void AmrDataPlayer::setVolume(double volume) {
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_sink) m_sink->setVolume(m_volume);
}

bool AmrDataPlayer::play() {
    if (!isValid()) return false;
    if (m_sink && m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
        return true;
    }
    const QAudioDevice output = MediaBackend::DefaultOutput(&m_error);
    if (output.isNull()) return false;
    m_sink = std::make_unique<QAudioSink>(output, PCMDataPlayer::audioDescription());
    m_sink->setVolume(m_volume);
    m_sink->start(&m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        m_error = Localized(QStringLiteral("AudioOutputFailed"));
        m_sink.reset();
        return false;
    }
    return true;
}

void AmrDataPlayer::pause() {
    if (m_sink) m_sink->suspend();
}

void AmrDataPlayer::stop() {
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}

bool AmrDataPlayer::isPlaying() const { return m_sink && m_sink->state() == QAudio::ActiveState; }
