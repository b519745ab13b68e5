#include "MediaFilePlayer.h"

#include "MediaBackend.h"
#include "NSLanguage.h"

MediaFilePlayer::MediaFilePlayer(std::unique_ptr<BackupMediaSource> source, QObject* parent) : SystemAudioPlayer(parent) {
    m_player = new HelperPlayer(this);
    connect(m_player, &HelperPlayer::mediaStatusChanged, this, &MediaFilePlayer::StatusChanged);
    connect(m_player, &HelperPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        // A format error is a codec the installed decoders lack; the others a file that cannot be read.
        if (error == QMediaPlayer::FormatError) Fail(Localized(QStringLiteral("AudioNoDecoder")));
        else if (error != QMediaPlayer::NoError) Fail(Localized(QStringLiteral("AudioCannotPlay")));
    });
    connect(m_player, &HelperPlayer::HelperFailed, this, [this] { Fail(Localized(QStringLiteral("AudioCannotPlay"))); });
    m_player->Open(std::move(source), {}, 1.0f);  // sound only: no frames
}

MediaFilePlayer::~MediaFilePlayer() {
    if (m_player) {
        m_player->disconnect(this);
        m_player->Close();  // ends its helper and lets go of the file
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
    m_player->Stop();
    emit Failed(reason);
}

double MediaFilePlayer::duration() const { return m_player->duration() / 1000.0; }

double MediaFilePlayer::currentTime() const { return m_player->position() / 1000.0; }

void MediaFilePlayer::setCurrentTime(double seconds) { m_player->SetPosition(qint64(seconds * 1000)); }

double MediaFilePlayer::volume() const { return m_player->volume(); }

void MediaFilePlayer::setVolume(double volume) { m_player->SetVolume(float(std::clamp(volume, 0.0, 1.0))); }

bool MediaFilePlayer::play() {
    if (!m_loaded) return false;
    // Without an output the backend would run to the end at once, silently.
    if (MediaBackend::DefaultOutput(&m_error).isNull()) return false;
    m_player->Play();
    return true;
}

void MediaFilePlayer::pause() { m_player->Pause(); }

void MediaFilePlayer::stop() { m_player->Stop(); }

bool MediaFilePlayer::isPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }
