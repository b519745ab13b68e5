// SystemAudioPlayer: what the audio preview asks of the player of a voice that is not SILK (the
// design's system audio player): length, position, seek, volume, play, pause and stop. A player
// that learns the length only once its file is loaded tells Loaded then; a failure while loading
// or playing is told by Failed with the reason in the user's language; the end of the sound by
// Ended. Owned by the audio preview; main thread only.
#pragma once

#include <QObject>
#include <QString>

class SystemAudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True once the length is known.
    virtual bool isLoaded() const = 0;
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Starts or resumes; false (LastError) when it cannot play.
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    QString LastError() const { return m_error; }

signals:
    void Loaded(double seconds);
    void Failed(const QString& reason);
    void Ended();

protected:
    QString m_error;
};
