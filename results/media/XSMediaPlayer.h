// XSMediaPlayer: a view that plays one video in a media helper (HelperPlayer), its frames shown
// in a VideoFrameView, under a bar of controls: play / pause button, position slider (whole
// seconds), time text "elapsed/total" and volume slider. It starts ready (not playing); the
// button and the position slider are enabled once the media is buffered; at the end the video
// returns to 0 and shows the play image. A helper that fails (crashed, past its limit, stalled,
// or came to the end with no frame shown) fails the video as a damaged one does. Del() stops it
// and lets go of the media. Mirrored in right-to-left languages. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "BackupMediaSource.h"
#include "HelperPlayer.h"
#include "VideoFrameView.h"

class XSMediaPlayerDelegate {
public:
    virtual ~XSMediaPlayerDelegate() = default;
    virtual void PlayerStatusFailed() {}
    // The media is loaded: its natural video size (empty without a video track).
    virtual void PlayerLoaded(QSize naturalSize) {}
    // The size of the video's frames became known or changed.
    virtual void PlayerVideoSize(QSize naturalSize) {}
};

class XSMediaPlayer : public QWidget {
    Q_OBJECT
public:
    enum PlayState { kPlaying = 1, kReady = 2, kPaused = 3 };
    static constexpr int kBarHeight = 30;

    explicit XSMediaPlayer(QWidget* parent = nullptr);
    ~XSMediaPlayer() override;

    void setDelegate(XSMediaPlayerDelegate* delegate) { m_delegate = delegate; }
    // Plays a new file (from the ready state), held open here until del().
    void setVideoFile(std::unique_ptr<BackupMediaSource> source);
    void PlayButtonEvent();
    void videoSlierChangeValue(int seconds);
    void volumeSlierChangeValue(int percent);
    // Stops and lets go of the media; a second call does nothing.
    void del();

    // "mm:ss", or "HH:mm:ss" from one hour on.
    static QString convertTime(qint64 seconds);

    int playState() const { return m_playState; }
    HelperPlayer* player() const { return m_player; }
    QToolButton* playButton() const { return m_playButton; }
    QSlider* videoSlider() const { return m_videoSlider; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    QLabel* TimeTextField() const { return m_time; }
    VideoFrameView* videoWidget() const { return m_video; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Layout();
    void SetPlayImage(bool pause);
    void StatusChanged(QMediaPlayer::MediaStatus status);
    void Failed();
    void ShowPosition(qint64 ms);

    HelperPlayer* m_player = nullptr;
    VideoFrameView* m_video = nullptr;
    QToolButton* m_playButton = nullptr;
    QSlider* m_videoSlider = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QLabel* m_time = nullptr;
    QString m_totalTime = QStringLiteral("00:00");
    int m_playState = kReady;
    bool m_released = false;
    bool m_loadedTold = false;
    XSMediaPlayerDelegate* m_delegate = nullptr;
};
