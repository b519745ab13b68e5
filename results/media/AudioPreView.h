// AudioPreView: the one window that plays a voice message or audio file: SILK voice through its
// own AudPlay (decoded into the work folder, fed to the PCM player), AMR voice through an
// AmrDataPlayer; play/pause, stop, position, volume, elapsed and total time. A voice that cannot
// be played shows why in the message pane. Closing the window in any way stops playback and its
// timers. Made on first use; main thread only.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <memory>

#include "PreviewWindow.h"
#include "SharedInstance.h"

class AudPlay;
class AmrDataPlayer;
class QProgressBar;

class AudioPreView : public PreviewWindow, public SharedInstance<AudioPreView> {
    Q_OBJECT
public:
    static constexpr int kPlayViewWidth = 570;
    static constexpr int kPlayViewHeight = 130;

    ~AudioPreView() override;

    // Plays the file at `path`: SILK voice when "#!SILK_V3" stands in its first bytes, anything
    // else as AMR with the AMR header put in front. A missing or unreadable file shows "FileIsNoExists".
    void ShowAudioPreview(const QString& path);
    void ShowAudFilePreview(const QString& path);
    void ShowAmrFilePreview(const QByteArray& data);

    void playEvent();
    void StopEvent();
    void videoSlierChangeValue();
    void volumeSlierChangeValue();
    void CloesButtonEvent();
    void RefreshUI();

    // "HH:MM:SS" of whole seconds.
    static QString stringFromTime(double seconds);

    // What tests and the shell look at.
    bool isPlay() const { return m_isPlay; }
    bool isMessageShown() const;
    QString MessageText() const;
    QString TimerBeginText() const;
    QString TimerEndText() const;
    double duration() const { return m_duration; }
    bool hasTimers() const { return m_timer.isActive() || m_audFilePlayUpdateTimer.isActive(); }
    AudPlay* Driver() { return m_audPlay.get(); }
    QWidget* PlayView() const { return m_playView; }

protected:
    void windowDidLoad() override;
    void ContentResized() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SharedInstance<AudioPreView>;
    AudioPreView();

    void AudFilePlayUpdate();
    void playProgress();
    void ShowMessage(const QString& text);
    void ShowPlayer();
    void ShowReady(double duration);
    void StopPlayback();
    void ResetToStart();
    void SetPlayImage(bool playing);

    QPointer<QWidget> m_view;  // message pane
    QPointer<QLabel> m_loadingText;
    QPointer<QProgressBar> m_loadAnimation;
    QPointer<QWidget> m_playView;
    QPointer<QPushButton> m_playButton;
    QPointer<QPushButton> m_stopButton;
    QPointer<QLabel> m_timerBeginText;
    QPointer<QLabel> m_timerEndText;
    QPointer<QSlider> m_videoSlider;
    QPointer<QSlider> m_volumeSlider;
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_iamgeVolumeLogo;

    QString m_audioFile;       // PCM file of the SILK voice shown
    QByteArray m_audioAmrDta;  // bytes of the AMR voice shown
    std::unique_ptr<AmrDataPlayer> m_player;
    std::unique_ptr<AudPlay> m_audPlay;
    QTimer m_timer;                   // position of the AMR player
    QTimer m_audFilePlayUpdateTimer;  // position of the SILK playback
    bool m_isPlay = true;             // true while the button offers play
    double m_duration = 0;
    double m_currentTime = 0;
};
