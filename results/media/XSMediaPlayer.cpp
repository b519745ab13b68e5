/*
 * Plays one video through a HelperPlayer and keeps the controls in step with it. setVideoFile()
 * opens a source; the player's signals come back to StatusChanged(), Failed() and ShowPosition(),
 * while the button and the sliders drive the player. m_playState decides what the next button
 * click does. After del(), m_released makes late status, error and size signals, clicks and seeks
 * come to nothing until setVideoFile() opens another source. The delegate is a plain pointer, not
 * owned, and hears of load, size and failure.
 */
#include "XSMediaPlayer.h"

#include <QPainter>

#include "NSImageNamed.h"
#include "NSLanguage.h"

XSMediaPlayer::XSMediaPlayer(QWidget* parent) : QWidget(parent) {
    m_player = new HelperPlayer(this);
    m_video = new VideoFrameView(this);
    connect(m_player, &HelperPlayer::frameArrived, m_video, &VideoFrameView::SetFrame);

    m_playButton = new QToolButton(this);
    m_playButton->setAutoRaise(true);
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_playButton->setEnabled(false);
    m_playButton->setIconSize({16, 16});
    connect(m_playButton, &QToolButton::clicked, this, &XSMediaPlayer::PlayButtonEvent);

    m_time = new QLabel(QStringLiteral("00:00/00:00"), this);
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(QStringLiteral("color: white;"));

    m_videoSlider = new QSlider(Qt::Horizontal, this);
    m_videoSlider->setFocusPolicy(Qt::NoFocus);
    m_videoSlider->setTracking(false);  // acts when released
    m_videoSlider->setEnabled(false);
    // A drag acts when released; a click on the groove acts at once.
    connect(m_videoSlider, &QSlider::sliderReleased, this, [this] { videoSlierChangeValue(m_videoSlider->sliderPosition()); });
    // When this signal comes, sliderPosition() already holds the new place but value() does not.
    // SliderMove is left out because it belongs to a drag, which seeks through sliderReleased;
    // taking it too could seek twice for one drag.
    connect(m_videoSlider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove) videoSlierChangeValue(m_videoSlider->sliderPosition());
    });

    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setRange(0, 100);
    // Set before the connection below, so showing the player's starting volume does not send it
    // back.
    m_volumeSlider->setValue(int(m_player->volume() * 100));
    connect(m_volumeSlider, &QSlider::valueChanged, this, &XSMediaPlayer::volumeSlierChangeValue);

    // Queued: the delegate's answer to a load or an error (del(), which ends the player) must not
    // run inside the player's own handler.
    connect(m_player, &HelperPlayer::mediaStatusChanged, this, &XSMediaPlayer::StatusChanged, Qt::QueuedConnection);
    connect(
        m_player, &HelperPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error) {
            if (error != QMediaPlayer::NoError) Failed();
        },
        Qt::QueuedConnection);
    connect(m_player, &HelperPlayer::HelperFailed, this, &XSMediaPlayer::Failed);
    connect(m_player, &HelperPlayer::positionChanged, this, &XSMediaPlayer::ShowPosition);
    connect(
        m_player, &HelperPlayer::videoSizeChanged, this,
        [this](QSize natural) {
            if (!m_released && m_delegate) m_delegate->PlayerVideoSize(natural);
        },
        Qt::QueuedConnection);
    SetPlayImage(false);
    Layout();
}

// Closes the player while it still exists; QWidget's destructor deletes the children afterwards.
XSMediaPlayer::~XSMediaPlayer() { del(); }

// The 20-high controls start 5 below the top of the 30-high bar, which centres them. At 400 wide
// the position slider runs from 30 to 250, where the time begins; mirrored, it runs from 155 to
// 365, short of the button at 375. The limits at 0 keep sizes from going negative in a tiny view.
void XSMediaPlayer::Layout() {
    const int w = width();
    const int barY = height() - kBarHeight + 5;
    m_video->setGeometry(0, 0, w, std::max(0, height() - kBarHeight));
    // The player follows the view's size in pixels at each layout; after del() it is left alone.
    if (!m_released) m_player->SetFrameSize(m_video->PixelSize());
    if (NSLanguage::shareInstance().Direction() == 1) {
        m_volumeSlider->setGeometry(5, barY, 50, 20);
        m_time->setGeometry(55, barY, 100, 20);
        m_playButton->setGeometry(w - 25, barY - 1, 20, 20);
        m_videoSlider->setGeometry(155, barY - 1, std::max(0, w - 190), 20);
        m_videoSlider->setInvertedAppearance(true);
    } else {
        m_playButton->setGeometry(5, barY - 1, 20, 20);
        m_videoSlider->setGeometry(30, barY - 1, std::max(0, w - 180), 20);
        m_time->setGeometry(w - 150, barY, 100, 20);
        m_volumeSlider->setGeometry(w - 60, barY, 50, 20);
    }
}

void XSMediaPlayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void XSMediaPlayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(64, 64, 64));
    p.setPen(QPen(QColor(64, 64, 64), 1.0));
    // Moved in by half the pen's width, so the 1-wide border lies inside the widget and is not cut
    // at its edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 1.0, 1.0);
}

void XSMediaPlayer::SetPlayImage(bool pause) {
    // Drawn here: a triangle to play, two bars to pause.
    QPixmap icon(32, 32);
    // A new pixmap has undefined content until it is filled.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (pause) {
        p.drawRect(8, 6, 6, 20);
        p.drawRect(18, 6, 6, 20);
    } else {
        p.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(27, 16), QPointF(9, 27)}));
    }
    // Painting has to end before the icon takes the pixmap.
    p.end();
    m_playButton->setIcon(QIcon(icon));
    m_playButton->setProperty("showsPause", pause);
}

void XSMediaPlayer::setVideoFile(std::unique_ptr<BackupMediaSource> source) {
    // Both flags are reset before Open(), so that a signal raised from within it is not dropped as
    // a released player's, and the new file's load is told to the delegate again.
    m_released = false;
    m_loadedTold = false;
    m_video->Clear();
    m_player->Open(std::move(source), m_video->PixelSize(), float(m_volumeSlider->value()) / 100.0f);
    m_playButton->show();
    SetPlayImage(false);
    m_playState = kReady;
}

void XSMediaPlayer::StatusChanged(QMediaPlayer::MediaStatus status) {
    if (m_released) return;
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia: {
        // Whole seconds, the slider's unit: 90500 ms gives a range of 0 to 90 and a total of
        // "01:30".
        const qint64 seconds = m_player->duration() / 1000;
        m_videoSlider->setRange(0, int(seconds));
        m_totalTime = convertTime(seconds);
        m_time->setText(QStringLiteral("00:00/%1").arg(m_totalTime));
        m_playButton->setEnabled(true);
        m_videoSlider->setEnabled(true);
        // Loaded and buffered can both arrive for one file; the flag lets the delegate hear of it
        // once.
        if (!m_loadedTold) {
            m_loadedTold = true;
            QSize natural;
            if (m_player->hasVideo()) natural = m_player->naturalSize();
            // A video track of unknown size is told as 480 by 270, so an empty size keeps meaning
            // that there is no video track.
            if (m_player->hasVideo() && natural.isEmpty()) natural = QSize(480, 270);
            if (m_delegate) m_delegate->PlayerLoaded(natural);
        }
        break;
    }
    case QMediaPlayer::EndOfMedia:
        // Goes back to kReady at position 0, so the next click plays from the start. Setting the
        // slider does not seek, as its valueChanged signal is not connected.
        m_player->Pause();
        m_player->SetPosition(0);
        m_videoSlider->setValue(0);
        m_playButton->show();
        SetPlayImage(false);
        m_playState = kReady;
        break;
    case QMediaPlayer::InvalidMedia: Failed(); break;
    default: break;
    }
}

void XSMediaPlayer::Failed() {
    if (m_released) return;
    m_playButton->hide();
    m_time->hide();
    m_videoSlider->hide();
    // Comes last, since the delegate may answer with del().
    if (m_delegate) m_delegate->PlayerStatusFailed();
}

void XSMediaPlayer::ShowPosition(qint64 ms) {
    const qint64 s = ms / 1000;
    // While the user holds the handle, playback must not pull it away; the time text still moves
    // on.
    if (!m_videoSlider->isSliderDown()) {
        const QSignalBlocker block(m_videoSlider);
        m_videoSlider->setValue(int(s));
    }
    m_time->setText(QStringLiteral("%1/%2").arg(convertTime(s), m_totalTime));
}

void XSMediaPlayer::PlayButtonEvent() {
    if (m_released) return;
    if (m_playState == kReady || m_playState == kPaused) {
        m_player->Play();
        SetPlayImage(true);
        m_playState = kPlaying;
    } else {
        m_player->Pause();
        SetPlayImage(false);
        m_playState = kPaused;
    }
}

// Seeking starts playback even from ready or paused, so the image and the state are set to match.
// The seconds are widened before the multiplication, so a long position does not overflow an int.
void XSMediaPlayer::videoSlierChangeValue(int seconds) {
    if (m_released) return;
    m_player->SetPosition(qint64(seconds) * 1000);
    m_player->Play();
    SetPlayImage(true);
    m_playState = kPlaying;
}

void XSMediaPlayer::volumeSlierChangeValue(int percent) { m_player->SetVolume(float(percent) / 100.0f); }

void XSMediaPlayer::del() {
    if (m_released) return;
    // Set before Close(), so that status and failure signals raised by closing, or still queued,
    // find the player released and stop there.
    m_released = true;
    m_player->Close();  // ends its helper and lets go of the file
}

// Negative input counts as 0. 3725 gives h 1, m 62 % 60 = 2 and s 5, so "01:02:05"; 3599 stays
// below an hour and gives "59:59".
QString XSMediaPlayer::convertTime(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    if (h >= 1) return QStringLiteral("%1:%2:%3").arg(two(h), two(m), two(s));
    return QStringLiteral("%1:%2").arg(two(m), two(s));
}
