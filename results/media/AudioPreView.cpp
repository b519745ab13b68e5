/*
 * Previews one audio file in a small window, with play, stop, seek and volume controls.
 * ShowAudioPreview looks at the file's first bytes and picks a path: SILK is decoded to a PCM file
 * that m_audPlay plays, while AMR (once decoded) and media files get a SystemAudioPlayer in
 * m_player. Both paths meet in ShowReady, which sets the controls to the start. From then on a
 * null m_player means the SILK path, and each path has its own timer to move the slider. Every new
 * voice first goes through DropVoice, so that nothing of the last one plays on or reports late.
 */
#include "AudioPreView.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QProgressBar>

#include "AmrDataPlayer.h"
#include "AudPlay.h"
#include "BackupFileDevice.h"
#include "MediaFilePlayer.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "SilkStream.h"
#include "SliderTrackStyle.h"
#include "VoiceFile.h"
#include "ZLImage.h"

namespace {

// The same interval in milliseconds and in seconds. The two must change together, because
// AudFilePlayUpdate adds kTick for each timeout of kTickMs.
constexpr int kTickMs = 100;
constexpr double kTick = 0.1;
// At 10 units per second one tick moves the handle by one unit.
constexpr int kSliderSteps = 10;  // slider units per second

QIcon Icon(const QString& name, bool mirrored) {
    QPixmap pixmap = NSImageNamed(name);
    // A missing image stays a null pixmap and gives an empty icon; only a real one is flipped.
    if (mirrored && !pixmap.isNull()) pixmap = QPixmap::fromImage(ZLImage::flipImage(pixmap.toImage()));
    return QIcon(pixmap);
}

QPushButton* ImageButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(32, 32));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

}  // namespace

AudioPreView::AudioPreView() : PreviewWindow("AudioPreView", QSize(kPlayViewWidth, kPlayViewHeight)) {
    m_timer.setInterval(kTickMs);
    m_audFilePlayUpdateTimer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &AudioPreView::playProgress);
    connect(&m_audFilePlayUpdateTimer, &QTimer::timeout, this, &AudioPreView::AudFilePlayUpdate);
}

AudioPreView::~AudioPreView() {
    m_timer.stop();
    m_audFilePlayUpdateTimer.stop();
}

void AudioPreView::windowDidLoad() {
    PreviewWindow::windowDidLoad();
    ShellWindow* shell = Window();
    shell->SetCloseButtonAction([this] { CloesButtonEvent(); });
    // The filter lets eventFilter see the shell's hide and close, where playback ends.
    shell->installEventFilter(this);

    m_view = new QWidget(Content());
    m_loadingText = new QLabel(m_view);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setWordWrap(true);
    m_loadAnimation = new QProgressBar(m_view);
    // An empty range makes the bar a busy indicator, as a decode reports no progress.
    m_loadAnimation->setRange(0, 0);
    m_loadAnimation->hide();

    m_playView = new QWidget(Content());
    m_imageView = new QLabel(m_playView);
    m_imageView->setPixmap(NSImageNamed(QStringLiteral("Audio_picture")));
    m_imageView->resize(100, 90);
    m_videoSlider = new QSlider(Qt::Horizontal, m_playView);
    SliderTrackStyle::Apply(m_videoSlider);
    m_videoSlider->setFocusPolicy(Qt::NoFocus);
    m_videoSlider->resize(380, 20);
    m_timerBeginText = new QLabel(QStringLiteral("00:00:00"), m_playView);
    m_timerBeginText->resize(100, 18);
    m_timerEndText = new QLabel(QStringLiteral("00:00:00"), m_playView);
    m_timerEndText->resize(152, 18);
    m_playButton = ImageButton(m_playView);
    m_playButton->resize(32, 32);
    m_stopButton = ImageButton(m_playView);
    m_stopButton->resize(32, 32);
    m_stopButton->setIcon(Icon(QStringLiteral("Audio_stop_bt"), false));
    m_iamgeVolumeLogo = new QLabel(m_playView);
    m_iamgeVolumeLogo->resize(20, 20);
    m_volumeSlider = new QSlider(Qt::Horizontal, m_playView);
    SliderTrackStyle::Apply(m_volumeSlider);
    m_volumeSlider->setFocusPolicy(Qt::NoFocus);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->resize(145, 20);

    connect(m_playButton, &QPushButton::clicked, this, &AudioPreView::playEvent);
    connect(m_stopButton, &QPushButton::clicked, this, &AudioPreView::StopEvent);
    // sliderReleased comes only from the user letting go of the handle, so the setValue calls of
    // the timers do not seek. The volume slider uses valueChanged instead and so also reacts to
    // setValue.
    connect(m_videoSlider, &QSlider::sliderReleased, this, &AudioPreView::videoSlierChangeValue);
    connect(m_volumeSlider, &QSlider::valueChanged, this, &AudioPreView::volumeSlierChangeValue);

    m_audPlay = std::make_unique<AudPlay>();
    connect(m_audPlay.get(), &AudPlay::PlaybackFailed, this, [this](const QString& reason) {
        // The controls go back to the start first, which stops the tick timer; the message then
        // takes the place of the player pane.
        StopEvent();
        ShowMessage(reason);
    });
    connect(m_audPlay.get(), &AudPlay::SilkDecoded, this, &AudioPreView::SilkDecoded);
    connect(m_audPlay.get(), &AudPlay::AmrDecoded, this, &AudioPreView::AmrDecoded);
    ContentResized();
    ShowMessage(QString());
}

void AudioPreView::ContentResized() {
    if (!m_playView) return;  // the base lays out before the panes exist
    const QRect content = Content()->rect();
    // Message pane and player pane both fill the content; the Show methods keep at most one of
    // them on view.
    m_view->setGeometry(content);
    m_loadingText->setGeometry(20, 0, content.width() - 40, content.height());
    m_loadAnimation->setGeometry(content.width() / 2 - 60, content.height() - 20, 120, 8);
    m_playView->setGeometry(content);
    // Vertical places; the horizontal ones follow the language direction (RefreshUI).
    m_imageView->move(0, 20);
    m_videoSlider->move(0, 24);
    m_timerBeginText->move(0, 48);
    m_timerEndText->move(0, 48);
    m_playButton->move(0, 78);
    m_stopButton->move(0, 78);
    m_iamgeVolumeLogo->move(0, 84);
    m_volumeSlider->move(0, 84);
    // The moves above put every control at x 0, so RefreshUI must follow to give them their
    // horizontal places.
    RefreshUI();
}

void AudioPreView::RefreshUI() {
    if (!isWindowLoaded()) return;
    const bool rtl = NSLanguage::shareInstance().Direction() == 1;
    const int w = m_playView->width();
    const struct {
        QWidget* control;
        int x;
    } places[] = {
        {m_imageView, 30},       {m_videoSlider, 160}, {m_timerBeginText, 160}, {m_playButton, 160},
        {m_stopButton, 270},     {m_iamgeVolumeLogo, 365}, {m_volumeSlider, 395}, {m_timerEndText, 388},
    };
    // Right to left, each place is mirrored within the pane: with a pane 600 wide, the slider of
    // width 380 at 160 goes to 600 - (380 + 160) = 60. The y set by ContentResized is kept.
    for (const auto& p : places)
        p.control->move(rtl ? w - (p.control->width() + p.x) : p.x, p.control->y());
    // The times stand at the slider's ends: elapsed at its start, total at its end; right to left
    // the sliders start at their right ends too, so that handle and elapsed time meet.
    m_videoSlider->setInvertedAppearance(rtl);
    m_volumeSlider->setInvertedAppearance(rtl);
    m_timerBeginText->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_timerEndText->setAlignment((rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    m_iamgeVolumeLogo->setPixmap(Icon(QStringLiteral("Audio_volume"), rtl).pixmap(20, 20));
    // m_isPlay is true while the button offers play, so the pause image belongs to its opposite.
    SetPlayImage(!m_isPlay);
}

void AudioPreView::SetPlayImage(bool playing) {
    if (!m_playButton) return;
    const bool rtl = NSLanguage::shareInstance().Direction() == 1 ||
                     (Window() && Window()->layoutDirection() == Qt::RightToLeft);
    // Only the play image has a direction and is mirrored; the pause image is used as it is.
    m_playButton->setIcon(playing ? Icon(QStringLiteral("Audio_pause_bt"), false)
                                  : Icon(QStringLiteral("Audio_play_bt"), rtl));
}

void AudioPreView::ShowMessage(const QString& text) {
    m_loadingText->setText(text);
    m_view->setVisible(!text.isEmpty());
    // An empty text closes the message pane and keeps the player pane as it is. isVisible() also
    // depends on the window, so while that is not on screen an empty text hides the player pane
    // too.
    m_playView->setVisible(text.isEmpty() ? m_playView->isVisible() : false);
    m_loadAnimation->hide();
}

void AudioPreView::ShowLoading() {
    m_loadingText->clear();
    m_playView->hide();
    m_view->show();
    m_loadAnimation->show();
}

void AudioPreView::ShowPlayer() {
    m_view->hide();
    m_loadAnimation->hide();
    m_playView->show();
}

// isHidden() tells whether the widget itself was hidden, so the answer holds even while the window
// is not on screen.
bool AudioPreView::isLoading() const { return m_loadAnimation && !m_loadAnimation->isHidden(); }
// The loading state shares m_view with the messages, hence the second test.
bool AudioPreView::isMessageShown() const { return m_view && !m_view->isHidden() && !isLoading(); }
QString AudioPreView::MessageText() const { return m_loadingText ? m_loadingText->text() : QString(); }
QString AudioPreView::TimerBeginText() const { return m_timerBeginText ? m_timerBeginText->text() : QString(); }
QString AudioPreView::TimerEndText() const { return m_timerEndText ? m_timerEndText->text() : QString(); }

void AudioPreView::ShowAudioPreview(const BackupFilePath& file, bool voiceFile) {
    // The widgets and m_audPlay used below are made in windowDidLoad, so the window has to come
    // first.
    window();
    const QString missing = Localized(QStringLiteral("FileIsNoExists"));
    if (file.empty()) {
        DropVoice();
        ShowMessage(missing);
        return;
    }
    const auto device = BackupFileDevice::Open(file);
    if (!device) {
        DropVoice();
        ShowMessage(missing);
        RefreshUI();
        UpdateWindowsBt();
        return;
    }
    // peek leaves the read position at the start, so that readAll below still gets the file from
    // its first byte.
    const QByteArray head = device->peek(VoiceFile::kHeadBytes);
    const VoiceFile::Playback playback = VoiceFile::PlaybackOf(head, voiceFile);
    switch (playback) {
    case VoiceFile::Playback::Silk: ShowAudFilePreview(file); return;
    case VoiceFile::Playback::Media: ShowMediaFilePreview(file); return;
    case VoiceFile::Playback::Amr:
    case VoiceFile::Playback::HeaderlessAmr: break;
    }
    // No voice message comes near the SILK file limit: a larger file is not even read.
    if (device->size() > qint64(kSilkFileLimit)) {
        DropVoice();
        ShowMessage(TooLargeText());
        return;
    }
    const QByteArray bytes = device->readAll();
    // StartAmrDecode expects the bytes with their header, so a headerless voice gets one put in
    // front.
    ShowAmrFilePreview(playback == VoiceFile::Playback::HeaderlessAmr ? QByteArray(VoiceFile::kAmrHeader) + bytes : bytes,
                       BackupFileDevice::PathText(file));
}

void AudioPreView::DropVoice() {
    // Playback stops while m_player still exists. The decode is cancelled next, so that no reply
    // for the old voice can open the player pane over the new one. Clearing m_audioFile keeps
    // playEvent from playing the old PCM file.
    StopEvent();
    m_audPlay->CancelDecode();
    m_player.reset();
    m_audioFile.clear();
    m_audioAmrDta.clear();
}

void AudioPreView::ShowAudFilePreview(const BackupFilePath& file) {
    window();
    DropVoice();
    // The loading pane stays until SilkDecoded arrives, or until hiding the window cancels the
    // decode.
    ShowLoading();
    m_audPlay->StartSilkDecode(file);
}

void AudioPreView::SilkDecoded(const SilkDecodeReply& reply) {
    // An empty path is how a failed decode shows; the reason is in the reply.
    if (reply.pcmPath.isEmpty()) {
        // Says why it cannot play (no voice message, the decoder is not installed, ...).
        ShowMessage(reply.failure == SilkFailure::TooLarge ? TooLargeText() : reply.error.trimmed());
        return;
    }
    m_audioFile = reply.pcmPath;
    // There is no m_player on this path, so volumeSlierChangeValue does nothing and the slider
    // merely stands at full.
    m_volumeSlider->setValue(100);
    ShowReady(reply.seconds);
}

void AudioPreView::ShowAmrFilePreview(const QByteArray& data, const QString& source) {
    window();
    DropVoice();
    m_audioAmrDta = data;
    ShowLoading();
    m_audPlay->StartAmrDecode(data, source);
}

void AudioPreView::AmrDecoded(const AmrDecodeReply& reply) {
    if (reply.failure == AmrFailure::TooLong) return ShowMessage(TooLargeText());
    if (reply.pcm.isEmpty()) return ShowReady(0.0);  // no player: both times read 00:00:00 and play makes no sound
    // AmrDataPlayer is loaded as soon as it has samples, so UsePlayer goes straight on to
    // ShowReady.
    UsePlayer(std::make_unique<AmrDataPlayer>(reply.pcm));
}

QString AudioPreView::TooLargeText() { return Localized(QStringLiteral("VoiceTooLarge")); }

void AudioPreView::ShowMediaFilePreview(const BackupFilePath& file) {
    window();
    DropVoice();
    BackupMediaSource::Refusal refusal = BackupMediaSource::Refusal::None;
    std::unique_ptr<BackupMediaSource> source = BackupMediaSource::Open(file, &refusal);
    // Asked before the null test, so that a file that is there but cannot be played gets its own
    // message and not the one for a missing file.
    if (refusal == BackupMediaSource::Refusal::NotPlayable) return ShowMessage(Localized(QStringLiteral("AudioCannotPlay")));
    if (!source) return ShowMessage(Localized(QStringLiteral("FileIsNoExists")));
    UsePlayer(std::make_unique<MediaFilePlayer>(std::move(source)));
}

void AudioPreView::UsePlayer(std::unique_ptr<SystemAudioPlayer> player) {
    // The new player is in place before the slider moves, because setValue can call
    // volumeSlierChangeValue, which writes to m_player. The old player is destroyed here and its
    // connections go with it.
    m_player = std::move(player);
    m_volumeSlider->setValue(static_cast<int>(m_player->volume() * 100));
    connect(m_player.get(), &SystemAudioPlayer::Loaded, this, [this](double seconds) { ShowReady(seconds); });
    connect(m_player.get(), &SystemAudioPlayer::Failed, this, [this](const QString& reason) {
        StopEvent();
        ShowMessage(reason);
    });
    connect(m_player.get(), &SystemAudioPlayer::Ended, this, [this] {
        // A player that has ended is stopped and rewound, so that the next play starts from the
        // beginning.
        m_player->stop();
        m_player->setCurrentTime(0);
        ResetToStart();
    });
    // A player may know already, from its constructor, how its file loaded.
    if (m_player->isLoaded()) ShowReady(m_player->duration());
    else if (!m_player->LastError().isEmpty()) ShowMessage(m_player->LastError());
    else ShowLoading();
}

// The player pane at the start of a voice of `duration` seconds, offering play.
void AudioPreView::ShowReady(double duration) {
    ShowPlayer();
    m_duration = duration;
    m_currentTime = 0;
    // The maximum is cut to a whole unit: 12.34 s gives 123. AudFilePlayUpdate and playProgress
    // allow for this in their test for the end.
    m_videoSlider->setRange(0, static_cast<int>(m_duration * kSliderSteps));
    m_videoSlider->setValue(0);
    m_timerBeginText->setText(QStringLiteral("00:00:00"));
    m_timerEndText->setText(stringFromTime(m_duration));
    // Set before RefreshUI, which chooses the button image from it.
    m_isPlay = true;
    RefreshUI();
    UpdateWindowsBt();
}

void AudioPreView::playEvent() {
    // True means idle, with the button offering play; false means a voice is playing.
    if (m_isPlay) {
        if (m_audioFile.isEmpty() && !(m_player && m_player->isLoaded())) return;  // nothing that can play
        m_isPlay = false;
        SetPlayImage(true);
        if (m_player) {
            if (!m_player->play()) {
                // The reason is copied before StopEvent, which calls into the player again.
                const QString reason = m_player->LastError();
                StopEvent();
                ShowMessage(reason);
                return;
            }
            if (!m_timer.isActive()) m_timer.start();
        } else {
            m_audPlay->APlay(m_audioFile);
            // m_timer asks m_player for its position; a SILK voice has none to ask, so this timer
            // counts the time itself.
            m_audFilePlayUpdateTimer.start();
        }
        return;
    }
    // Pause: the AMR player only; a SILK voice plays on until it ends or is stopped.
    if (m_player) {
        // Media files pause here as well, since their player also sits in m_player. The position
        // is kept, and the next click goes on from there.
        m_player->pause();
        m_timer.stop();
        m_isPlay = true;
        SetPlayImage(false);
    }
}

void AudioPreView::AudFilePlayUpdate() {
    // Elapsed time is the number of ticks since play, not a position read from the driver.
    m_currentTime += kTick;
    m_videoSlider->setValue(static_cast<int>(m_currentTime * kSliderSteps));
    m_timerBeginText->setText(stringFromTime(m_currentTime));
    // The slider stops at a whole unit, so one tick is added before comparing. A voice of 2.95 s
    // has the maximum 29: at 28 the sum is 2.9 and it plays on, at 29 it is 3.0 and the voice has
    // ended.
    if (m_duration <= m_videoSlider->value() / double(kSliderSteps) + kTick) ResetToStart();
}

void AudioPreView::playProgress() {
    if (!m_player) return;
    m_currentTime = m_player->currentTime();
    m_videoSlider->setValue(static_cast<int>(m_currentTime * kSliderSteps));
    m_timerBeginText->setText(stringFromTime(m_currentTime));
    // The same test as in AudFilePlayUpdate. It may be met before the player's own Ended signal,
    // so the player is stopped and rewound here too.
    if (m_duration <= m_videoSlider->value() / double(kSliderSteps) + kTick) {
        m_player->stop();
        m_player->setCurrentTime(0);
        ResetToStart();
    }
}

// Resets the controls and both timers but leaves the sound alone; callers that must silence a
// player do so first.
void AudioPreView::ResetToStart() {
    m_videoSlider->setValue(0);
    m_timerBeginText->setText(QStringLiteral("00:00:00"));
    m_isPlay = true;
    SetPlayImage(false);
    m_currentTime = 0;
    m_timer.stop();
    m_audFilePlayUpdateTimer.stop();
}

void AudioPreView::StopPlayback() {
    // One source at a time: with a player present the SILK driver is not touched.
    if (m_player) {
        m_player->stop();
        m_player->setCurrentTime(0);
    } else if (m_audPlay) {
        m_audPlay->Stop();
    }
}

void AudioPreView::StopEvent() {
    // Before the window is loaded there are no sliders or labels for ResetToStart to set.
    if (!isWindowLoaded()) return;
    StopPlayback();
    ResetToStart();
}

void AudioPreView::videoSlierChangeValue() {
    // Slider units become seconds: 125 seeks to 12.5 s. Without a player nothing is sought, and
    // while a SILK voice plays the next tick sets the handle back to the counted time.
    if (m_player) m_player->setCurrentTime(m_videoSlider->value() / double(kSliderSteps));
}

void AudioPreView::volumeSlierChangeValue() {
    // The slider runs from 0 to 100 and the player's volume from 0.0 to 1.0.
    if (m_player) m_player->setVolume(m_volumeSlider->value() / 100.0);
}

void AudioPreView::CloesButtonEvent() {
    close();  // the window's hide stops playback and both timers
}

bool AudioPreView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Window() && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        StopEvent();
        if (m_audPlay) {
            // StopEvent reaches the driver only when there is no m_player, so the driver is
            // stopped here in either case.
            m_audPlay->Stop();
            if (m_audPlay->isDecoding()) {
                m_audPlay->CancelDecode();
                // A cancelled decode sends no reply, so the loading pane has to be closed here or
                // it would stay.
                ShowMessage(QString());
            }
        }
    }
    // The event is only observed; the base class decides whether it goes on to the window.
    return PreviewWindow::eventFilter(watched, event);
}

QString AudioPreView::stringFromTime(double seconds) {
    // Fractions are dropped and negative times count as 0: 3725.9 becomes 3725, shown as 01:02:05.
    const long long t = seconds > 0 ? static_cast<long long>(seconds) : 0;
    const auto part = [](long long v) {
        return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v);
    };
    return QStringLiteral("%1:%2:%3").arg(part(t / 3600), part(t % 3600 / 60), part(t % 60));
}
