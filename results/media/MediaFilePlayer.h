// MediaFilePlayer: the audio preview's player of sound in a container (m4a, m4r, mp3, aac, wav,
// ogg, opus, caf, aiff): a media helper (HelperPlayer) reads the file by its content, handed the
// descriptor opened here by the rules of BackupFileAccess (held open while it plays), and plays
// its sound itself. It starts loading at once and tells Loaded with the length, or Failed with why
// in words (damaged, no decoder for the format, no sound in it, or a helper that crashed, hit its
// limit or stalled); then it plays, pauses, seeks and sets the volume, and tells Ended at the end,
// or Failed when the sound came to its end (or stalled) without its position moving.
// Main thread only; owned by the audio preview.
#pragma once

#include <QPointer>

#include "BackupMediaSource.h"
#include "HelperPlayer.h"
#include "SystemAudioPlayer.h"

class MediaFilePlayer : public SystemAudioPlayer {
    Q_OBJECT
public:
    // Plays the file, held open here while the player lives.
    explicit MediaFilePlayer(std::unique_ptr<BackupMediaSource> source, QObject* parent = nullptr);
    ~MediaFilePlayer() override;

    bool isLoaded() const override { return m_loaded; }
    bool isFailed() const { return m_failed; }
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double volume() const override;
    void setVolume(double volume) override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    HelperPlayer* Player() const { return m_player; }

private:
    void StatusChanged(QMediaPlayer::MediaStatus status);
    void Fail(const QString& reason);

    QPointer<HelperPlayer> m_player;
    bool m_loaded = false;
    bool m_failed = false;
};
