// HelperPlayer: a medium of a backup played by a media helper (a HelperLease; one that played
// without fault ends the medium and plays the next), never by a decoder in the program: the
// helper is handed the open, checked file (BackupMediaSource) and plays it within an allowance
// of memory that follows the frames its headers declare (MediaHelperProtocol::PlaybackAllowance),
// its sound from the helper to the default audio output. This side holds what the helper told
// last (status, playback state, position, duration, tracks, the video's natural size) and passes
// on the frames, scaled by the helper to the frame size set here. A watchdog: while the medium
// loads or plays, a helper that tells nothing stalls past kStallLimits (HelperProgress: no CPU
// used, or too much, or too long); once play was asked and until the medium has played (its first
// frame came, or for sound its position moved), only that counts as news, whatever else it tells
// (a pause, a wait, a status), a pause asked waits for it, and one that comes to its end before
// it has played fails. A helper that crashed, hit its limit, stalled or played nothing is ended
// and ends the playback: HelperFailed is told once (and the log says how it ended); the program
// goes on. Main thread.
#pragma once

#include <QImage>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "BackupMediaSource.h"
#include "FrameMemory.h"
#include "HelperLease.h"

class HelperPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr HelperProgress::Limits kStallLimits{std::chrono::seconds(15), std::chrono::seconds(15),
                                                         std::chrono::seconds(60)};

    explicit HelperPlayer(QObject* parent = nullptr);
    ~HelperPlayer() override;

    // Plays the file (held open here until Close), its frames scaled to fit `frameSize` (none
    // when empty), its sound at `volume` (0 to 1).
    void Open(std::unique_ptr<BackupMediaSource> source, QSize frameSize, float volume);
    // Ends the medium (its helper ends it, or is ended when it failed) and lets go of the file; a
    // second call does nothing.
    void Close();

    void Play();
    // A pause or stop asked before the medium has played is held back until it has (Owed).
    void Pause();
    void Stop();
    void SetPosition(qint64 ms);
    void SetVolume(float volume);
    void SetFrameSize(QSize size);

    QMediaPlayer::MediaStatus mediaStatus() const { return m_status; }
    QMediaPlayer::PlaybackState playbackState() const { return m_state; }
    qint64 duration() const { return m_duration; }
    qint64 position() const { return m_position; }
    bool hasVideo() const { return m_hasVideo; }
    bool hasAudio() const { return m_hasAudio; }
    // The video's natural size as the helper read it (empty while unknown).
    QSize naturalSize() const { return m_natural; }
    float volume() const { return m_volume; }
    bool isFailed() const { return m_failed; }
    // The process id of its helper; 0 when none (tests).
    qint64 HelperProcessId() const;

signals:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void positionChanged(qint64 ms);
    void videoSizeChanged(QSize natural);
    void errorOccurred(QMediaPlayer::Error error);
    void frameArrived(const QImage& frame);
    // The helper crashed, hit its limit or stalled: nothing more comes.
    void HelperFailed();

private:
    void Ask(uint32_t kind, const std::vector<uint8_t>& body = {});
    void Answers();
    // One answer; false when it breaks the protocol.
    bool Take(HelperLease::Message& answer);
    bool TakeStatus(HelperLease::Message& answer);
    void Watch();
    void Fail();
    // Has the pool prepare a player helper for the medium played next, once this one's first
    // frame is shown (for sound, once it loaded; or once it failed): that helper's start does not
    // slow this one's.
    void WarmNext();
    // True while the helper owes news: loading, or playing, or play was asked and it has not yet
    // played.
    bool Expecting() const;
    // Play was asked (and no pause or stop since it played) and the medium has not yet played: no
    // frame came (for a picture whose frames are asked), or its position has not moved (sound).
    bool Owed() const { return m_playAsked && !m_delivered; }
    bool FramesAsked() const;
    // Pauses or stops, or holds that back while the medium owes what it plays: it stays watched,
    // and one that plays shows its first frame paused.
    void Halt(uint32_t kind);
    // The medium has played: a pause or stop held back is asked now.
    void Delivered();

    std::unique_ptr<BackupMediaSource> m_source;
    std::unique_ptr<HelperLease> m_lease;
    FrameMemory m_frameMemory;  // the helper's frames come through it; given back once it ended
    QPointer<QSocketNotifier> m_answers;
    QTimer m_watchdog;
    QTimer m_warmSoon;  // WarmNext after the first frame, once it was painted
    std::optional<HelperProgress> m_progress;  // since the helper's last news
    QSize m_frameSize;
    QSize m_largestFrame;  // of the frame sizes asked: no frame is larger
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    bool m_hasVideo = false, m_hasAudio = false;
    QSize m_natural;
    float m_volume = 1.0f;
    bool m_playAsked = false;
    bool m_delivered = false;  // since it opened, a frame came (or for sound, its position moved)
    qint64 m_playedFrom = 0;   // the position play was asked from, while nothing was delivered
    uint32_t m_halt = 0;       // a pause or stop held back while the medium owes what it plays
    bool m_failed = false;
    bool m_warmed = true;  // the pool was asked to prepare the next player since this medium opened
};
