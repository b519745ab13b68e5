// AmrDataPlayer: the player of the audio preview for AMR voice, once decoded (on the voice
// driver's worker) to 24000 Hz mono s16le: plays the samples from memory through an audio sink,
// with pause, position, seek and volume. Loaded at once: isLoaded() is false when there are no
// samples. Main thread only; owned by the audio preview.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <memory>

#include "SystemAudioPlayer.h"

class QAudioSink;

class AmrDataPlayer : public SystemAudioPlayer {
    Q_OBJECT
public:
    explicit AmrDataPlayer(const QByteArray& pcm, QObject* parent = nullptr);
    ~AmrDataPlayer() override;

    bool isValid() const { return !m_pcm.isEmpty(); }
    bool isLoaded() const override { return isValid(); }
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double volume() const override { return m_volume; }
    void setVolume(double volume) override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

private:
    QByteArray m_pcm;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    double m_volume = 1.0;
};
