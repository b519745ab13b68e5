// PCMDataPlayer: plays raw PCM pieces (24000 Hz, mono, signed 16-bit) through a Qt Multimedia
// audio sink. It keeps six slots of 2000 bytes: a piece takes a free slot and leaves it once the
// sink has taken its bytes; with all six taken, play() refuses the piece (the caller keeps it and
// offers it again), so no caller ever waits. Main thread only; owned by its AudPlay.
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>

class QAudioSink;
class QIODevice;

class PCMDataPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBufferCount = 6;
    static constexpr int kBufferSize = 2000;

    enum class PlayResult { Queued, Full, NoOutput };

    explicit PCMDataPlayer(QObject* parent = nullptr);
    ~PCMDataPlayer() override;

    static QAudioFormat audioDescription();

    // Stops, then opens a new sink on the default audio output and starts it. False (with
    // LastError) when there is no output or it cannot be opened.
    bool reset();
    // Stops the sink at once and drops what it had not played.
    void stop();
    // Queues one piece of 1..2000 bytes. The first piece after construction or stop() opens a
    // new sink. Full: all six slots are taken, nothing queued. NoOutput: no sink could be opened.
    PlayResult play(const char* data, quint32 length);
    // True while any slot holds a piece not yet handed to the sink.
    bool checkBufferHasUsed() const { return !m_pending.empty(); }
    // True while pieces wait or the sink still has sound to play.
    bool isPlaying() const;
    QString LastError() const { return m_error; }
    // Volume of the sink, 0.0 to 1.0 (kept across sinks).
    void setVolume(double volume);

private:
    void Drain();

    std::unique_ptr<QAudioSink> m_audioQueue;
    QPointer<QIODevice> m_device;
    std::deque<QByteArray> m_pending;  // the slots in use, oldest first
    QTimer m_drainTimer;
    QString m_error;
    double m_volume = 1.0;
};
