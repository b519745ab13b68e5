// AmrDataPlayer: the player of the audio preview for voice given as bytes (AMR with its header):
// decodes it with opencore-amr, then plays the 24000 Hz samples from memory through an audio
// sink, with pause, position, seek and volume. isValid() is false when the bytes are no AMR.
// Main thread only; owned by the audio preview.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QAudioSink;

class AmrDataPlayer : public QObject {
    Q_OBJECT
public:
    explicit AmrDataPlayer(const QByteArray& data, QObject* parent = nullptr);
    ~AmrDataPlayer() override;

    bool isValid() const { return !m_pcm.isEmpty(); }
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // Starts or resumes; false (LastError) when no audio output can be opened.
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;
    QString LastError() const { return m_error; }

private:
    QByteArray m_pcm;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    double m_volume = 1.0;
    QString m_error;
};
