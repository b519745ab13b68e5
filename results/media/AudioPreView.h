// AudioPreView: the one window that plays a voice message or audio file: SILK voice through its
// own AudPlay (decoded on its worker thread into the work folder, fed to the PCM player), AMR
// voice through an AmrDataPlayer (decoded on the same worker), sound in a container (m4a, mp3, aac, wav, ogg, opus, caf, aiff)
// through a MediaFilePlayer; play/pause, stop, position, volume, elapsed and total time. While a
// voice loads the message pane shows the busy bar; a voice that cannot be played shows why there.
// Closing the window in any way stops playback and its timers and cancels a decode under way.
// Made on first use; main thread only.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <memory>

#include "BackupFilePath.h"
#include "PreviewWindow.h"
#include "SharedInstance.h"

class AudPlay;
class QProgressBar;
class SystemAudioPlayer;
struct AmrDecodeReply;
struct SilkDecodeReply;

class AudioPreView : public PreviewWindow, public SharedInstance<AudioPreView> {
    Q_OBJECT
public:
    static constexpr int kPlayViewWidth = 570;
    static constexpr int kPlayViewHeight = 130;

    ~AudioPreView() override;

    // Plays the file by what its first bytes show (VoiceFile::PlaybackOf): SILK voice, AMR voice
    // (a chat's voice file, `voiceFile`, showing no container is headerless AMR and gets the AMR
    // header in front), or sound in a container. A file that is missing, refused (BackupFileAccess)
    // or unreadable shows "FileIsNoExists" and stops what played; an AMR voice larger or longer
    // than any voice message shows "VoiceTooLarge".
    void ShowAudioPreview(const BackupFilePath& file, bool voiceFile = true);
    // SILK voice: decoded on the driver's worker; the player shows once it is done.
    void ShowAudFilePreview(const BackupFilePath& file);
    // AMR voice with its header: decoded on the driver's worker (`source` names it in the log);
    // the player shows once it is done.
    void ShowAmrFilePreview(const QByteArray& data, const QString& source = {});
    // Sound in a container, read by the media player from where it lies; shown once loaded. A file
    // whose content is no container that holds all it plays (a playlist, a manifest:
    // BackupMediaSource) is given to no player and shows "AudioCannotPlay".
    void ShowMediaFilePreview(const BackupFilePath& file);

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
    // True while a voice is being decoded or loaded (the busy bar shows).
    bool isLoading() const;
    bool isMessageShown() const;
    QString MessageText() const;
    QString TimerBeginText() const;
    QString TimerEndText() const;
    double duration() const { return m_duration; }
    bool hasTimers() const { return m_timer.isActive() || m_audFilePlayUpdateTimer.isActive(); }
    AudPlay* Driver() { return m_audPlay.get(); }
    SystemAudioPlayer* Player() const { return m_player.get(); }
    QWidget* PlayView() const { return m_playView; }
    QPushButton* PlayButton() const { return m_playButton; }
    QSlider* PositionSlider() const { return m_videoSlider; }
    QSlider* VolumeSlider() const { return m_volumeSlider; }
    QLabel* VolumeSymbol() const { return m_iamgeVolumeLogo; }
    QLabel* ElapsedLabel() const { return m_timerBeginText; }
    QLabel* TotalLabel() const { return m_timerEndText; }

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
    void ShowLoading();
    void ShowPlayer();
    void ShowReady(double duration);
    // Stops what plays, cancels what loads and lets go of the player of the last voice.
    void DropVoice();
    void UsePlayer(std::unique_ptr<SystemAudioPlayer> player);
    void SilkDecoded(const SilkDecodeReply& reply);
    void AmrDecoded(const AmrDecodeReply& reply);
    static QString TooLargeText();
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
    std::unique_ptr<SystemAudioPlayer> m_player;  // of AMR voice or sound in a container
    std::unique_ptr<AudPlay> m_audPlay;
    QTimer m_timer;                   // position of the AMR player
    QTimer m_audFilePlayUpdateTimer;  // position of the SILK playback
    bool m_isPlay = true;             // true while the button offers play
    double m_duration = 0;
    double m_currentTime = 0;
};
