// VideoPreView: the video preview window. Every shareInstance() closes the current window (as its
// close button would) and makes a new one, so one video is shown at a time. The video plays
// straight from the backed-up file (opened for reading only, by the rules of BackupFileAccess,
// and held open while it plays; no copy is made). The window takes
// the video's size (halved when taller than 720 or wider than 1080). A missing file shows the
// text of key "FileIsNoExists"; a file there that cannot be played or names other files (a
// playlist, a manifest: the player is given none), or whose player failed (its media helper
// crashed, hit its limits, stalled or showed no frame once played), "NotResources"; the window
// is never larger than the screen, whatever size the decoder met. A medium with sound but no
// picture is handed to the no-picture action (the audio preview) and this window closes.
// Closing stops playback. Main thread only.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <functional>

#include "PreviewWindow.h"
#include "XSMediaPlayer.h"

class VideoPreView : public PreviewWindow, public XSMediaPlayerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{480, 270};

    static VideoPreView& shareInstance();
    // The window shown now, or null.
    static VideoPreView* Current();
    static void CloseCurrent();

    // Plays the file in this window; a file that is missing or refused (BackupFileAccess) shows
    // "FileIsNoExists", one whose content is no container that holds all it plays
    // (BackupMediaSource) "NotResources".
    void ShowVideoFilePreView(const BackupFilePath& file);
    void CloesButtonEvent();
    // What a medium with sound but no picture is handed to, once loaded (after this window closed).
    void SetNoPictureAction(std::function<void()> action) { m_noPicture = std::move(action); }

    // The window size for a video of that natural size, scaled down to fit `room` (the screen's)
    // when it is larger.
    static QSize WindowSizeFor(QSize natural, QSize room = {});

    XSMediaPlayer* playView() const { return m_playView; }
    QLabel* LoadingText() { return (window(), m_loadingText.data()); }
    QProgressBar* LoadAnimation() { return (window(), m_loadAnimation.data()); }

    void PlayerStatusFailed() override;
    void PlayerLoaded(QSize naturalSize) override;
    void PlayerVideoSize(QSize naturalSize) override;

protected:
    void windowDidLoad() override;
    void ContentResized() override;

private:
    VideoPreView() : PreviewWindow("VideoPreView", kDefaultSize) {}
    // Says why nothing shows: "FileIsNoExists", or "NotResources" for a file that is there.
    void ShowMessage(const QString& key);
    void HandOverSound();

    QPointer<XSMediaPlayer> m_playView;
    QPointer<QLabel> m_loadingText;
    QPointer<QProgressBar> m_loadAnimation;
    std::function<void()> m_noPicture;
};
