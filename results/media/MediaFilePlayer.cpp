#include "MediaFilePlayer.h"

#include <QAudioOutput>
#include <QUrl>

#include "MediaBackend.h"
#include "NSLanguage.h"

MediaFilePlayer::MediaFilePlayer(std::unique_ptr<BackupMediaSource> source, QObject* parent)
    : SystemAudioPlayer(parent), m_source(std::move(source)) {
    m_player = MediaBackend::NewPlayer(this);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaFilePlayer::StatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        // A format error is a codec the installed decoders lack; the others a file that cannot be read.
        if (error == QMediaPlayer::FormatError) Fail(Localized(QStringLiteral("AudioNoDecoder")));
        else if (error != QMediaPlayer::NoError) Fail(Localized(QStringLiteral("AudioCannotPlay")));
    });
    m_player->setSource(m_source ? m_source->Url() : QUrl());
}

MediaFilePlayer::~MediaFilePlayer() {
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->setSource(QUrl());  // lets go of the file before it is closed
    }
}

void MediaFilePlayer::StatusChanged(QMediaPlayer::MediaStatus status) {
    if (m_failed) return;  // the backend may still report a medium it could not decode as loaded
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_loaded) break;
        if (!m_player->hasAudio()) {
            Fail(Localized(QStringLiteral("AudioCannotPlay")));
            break;
        }
        m_loaded = true;
        emit Loaded(duration());
        break;
    case QMediaPlayer::EndOfMedia:
        if (m_loaded) emit Ended();
        break;
    case QMediaPlayer::InvalidMedia: Fail(Localized(QStringLiteral("AudioCannotPlay"))); break;
    default: break;
    }
}

void MediaFilePlayer::Fail(const QString& reason) {
    if (m_failed) return;
    m_failed = true;
    m_loaded = false;
    m_error = reason;
    m_player->stop();
    emit Failed(reason);
}

double MediaFilePlayer::duration() const { return m_player->duration() / 1000.0; }

double MediaFilePlayer::currentTime() const { return m_player->position() / 1000.0; }

void MediaFilePlayer::setCurrentTime(double seconds) { m_player->setPosition(qint64(seconds * 1000)); }

double MediaFilePlayer::volume() const { return m_player->audioOutput()->volume(); }

void MediaFilePlayer::setVolume(double volume) { m_player->audioOutput()->setVolume(float(std::clamp(volume, 0.0, 1.0))); }

bool MediaFilePlayer::play() {
    if (!m_loaded) return false;
    // Without an output the backend would run to the end at once, silently.
    const QAudioDevice output = MediaBackend::DefaultOutput(&m_error);
    if (output.isNull()) return false;
    if (m_player->audioOutput()->device() != output) m_player->audioOutput()->setDevice(output);
    m_player->play();
    return true;
}

void MediaFilePlayer::pause() { m_player->pause(); }

void MediaFilePlayer::stop() { m_player->stop(); }

bool MediaFilePlayer::isPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }
