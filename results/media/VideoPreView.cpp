#include "VideoPreView.h"

#include <QScreen>

#include "NSLanguage.h"

namespace {
std::unique_ptr<VideoPreView>& Slot() {
    static std::unique_ptr<VideoPreView> current;
    return current;
}
}  // namespace

VideoPreView& VideoPreView::shareInstance() {
    CloseCurrent();
    Slot().reset(new VideoPreView());
    return *Slot();
}

VideoPreView* VideoPreView::Current() { return Slot().get(); }

void VideoPreView::CloseCurrent() {
    if (!Slot()) return;
    Slot()->CloesButtonEvent();
    // Deleted once control has left the window's own handlers.
    Slot().release()->deleteLater();
}

void VideoPreView::windowDidLoad() {
    PreviewWindow::windowDidLoad();
    Window()->SetCloseButtonAction([] { CloseCurrent(); });
    m_loadingText = new QLabel(Content());
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setStyleSheet(QStringLiteral("color: rgb(140, 140, 140);"));
    m_loadingText->hide();
    m_loadAnimation = new QProgressBar(Content());
    m_loadAnimation->setRange(0, 0);  // busy
    m_loadAnimation->setTextVisible(false);
    m_loadAnimation->hide();
    ContentResized();
}

void VideoPreView::ContentResized() {
    if (!m_loadingText) return;
    const QRect area = Content()->rect();
    m_loadingText->setGeometry(area);
    m_loadAnimation->setGeometry(area.center().x() - 60, area.center().y() - 4, 120, 8);
    if (m_playView) m_playView->setGeometry(area);
}

QSize VideoPreView::WindowSizeFor(QSize natural, QSize room) {
    if (natural.isEmpty()) return kDefaultSize;
    const int d = natural.height() > 720 || natural.width() > 1080 ? 2 : 1;
    const QSize size(natural.width() / d, natural.height() / d);
    if (room.isEmpty() || size.boundedTo(room) == size) return size;
    return size.scaled(room, Qt::KeepAspectRatio).expandedTo({1, 1});
}

void VideoPreView::ShowMessage(const QString& key) {
    m_loadAnimation->hide();
    m_loadingText->setText(Localized(key));
    m_loadingText->show();
}

void VideoPreView::ShowVideoFilePreView(const BackupFilePath& file) {
    window();
    SetContentSize(kDefaultSize);
    BackupMediaSource::Refusal refusal = BackupMediaSource::Refusal::None;
    std::unique_ptr<BackupMediaSource> source = BackupMediaSource::Open(file, &refusal);
    if (!source) {
        // The file is there but names other files, or is no medium: it cannot be shown.
        ShowMessage(refusal == BackupMediaSource::Refusal::NotPlayable ? QStringLiteral("NotResources")
                                                                       : QStringLiteral("FileIsNoExists"));
        UpdateWindowsBt();
        return;
    }
    m_loadingText->hide();
    m_loadAnimation->show();
    m_playView = new XSMediaPlayer(Content());
    m_playView->setDelegate(this);
    m_playView->setGeometry(Content()->rect());
    m_playView->hide();  // shown once the media says what it holds
    m_playView->setVideoFile(std::move(source));
    UpdateWindowsBt();
}

void VideoPreView::PlayerLoaded(QSize naturalSize) {
    if (!m_playView) return;
    if (naturalSize.isEmpty()) {  // no video track
        const bool sound = m_playView->player()->hasAudio();
        m_playView->del();
        m_playView->hide();
        if (sound && m_noPicture) return HandOverSound();
        ShowMessage(QStringLiteral("NotResources"));
        return;
    }
    PlayerVideoSize(naturalSize);
    m_loadAnimation->hide();
    m_playView->show();
}

void VideoPreView::PlayerVideoSize(QSize naturalSize) {
    if (!m_playView || naturalSize.isEmpty()) return;
    // Never larger than the screen: the size is the one the decoder met, whatever the headers said.
    QSize room;
    if (const QScreen* screen = Window()->screen())
        room = screen->availableGeometry().size() - QSize(0, XSMediaPlayer::kBarHeight + ShellWindow::kTitleBarHeight);
    SetContentSize(WindowSizeFor(naturalSize, room) + QSize(0, XSMediaPlayer::kBarHeight));
    m_playView->setGeometry(Content()->rect());
}

// Closes this window and runs the no-picture action, once the player's own handlers have
// returned; nothing when another window has taken this one's place by then.
void VideoPreView::HandOverSound() {
    QMetaObject::invokeMethod(
        this,
        [this, action = m_noPicture] {
            if (Current() != this) return;
            CloseCurrent();
            action();
        },
        Qt::QueuedConnection);
}

void VideoPreView::PlayerStatusFailed() {
    if (m_playView) {
        m_playView->hide();
        m_playView->del();
    }
    ShowMessage(QStringLiteral("NotResources"));  // the file is there: it cannot be played
}

void VideoPreView::CloesButtonEvent() {
    if (m_loadAnimation) m_loadAnimation->hide();
    if (m_playView) m_playView->del();
    close();
}
