// The sound of a backup's media plays from its media helper: with a sound server of the test's
// own (PulseAudio with one null output, whose monitor the test records), a camera movie with a
// sound track plays its tone in the video preview from the helper's process, falls silent on
// pause, plays on from where a seek put it, and plays quieter at a lower volume; a voice memo
// plays its tone from a helper too, and one whose position never moves is told and its helper
// ended.
#include <QAudioDevice>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include "AudioPreView.h"
#include "HelperPlayer.h"
#include "JpegWriter.h"
#include "MediaBackend.h"
#include "MediaFilePlayer.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "RgbImage.h"
#include "VideoPreView.h"
#include "XSMediaPlayer.h"

namespace {

constexpr int kRate = 16000;  // the movies' sound
constexpr int kRecordRate = 48000;
constexpr double kTone = 440.0;  // Hz

// `seconds` of a sine tone at kTone, at 3/8 of full scale.
std::vector<int16_t> Tone(double seconds) {
    std::vector<int16_t> samples(size_t(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lround(12288.0 * std::sin(2.0 * M_PI * kTone * double(i) / kRate)));
    return samples;
}

// A camera movie of 160 x 120 Photo-JPEG frames, four a second, and the tone beside them.
QByteArray MovieWithTone(double seconds) {
    RgbImage frame(160, 120);
    const std::vector<std::string> frames(size_t(seconds * 4), EncodeJpeg(frame));
    return QByteArray::fromStdString(EncodeJpegMovieWithSound(frames, 160, 120, 4, Tone(seconds), kRate));
}

// The movie (of one track) with its one chunk's offset (stco: version and flags, entry count, then
// the offset) past the end of the file.
std::string SamplesPastTheEnd(std::string movie) {
    const size_t at = movie.find("stco") + 12;
    movie.replace(at, 4, std::string("\x7F\xFF\xFF\x00", 4));
    return movie;
}

// The loudest sample of a stretch, and its pitch from the zero crossings.
struct Heard {
    int peak = 0;
    double hertz = 0;
};

Heard Listen(const std::vector<int16_t>& samples) {
    Heard heard;
    int crossings = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        heard.peak = std::max(heard.peak, std::abs(int(samples[i])));
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    if (!samples.empty()) heard.hertz = crossings / 2.0 / (double(samples.size()) / kRecordRate);
    return heard;
}

// The tone loud and at its pitch over a whole stretch.
bool TheTone(const Heard& h) { return h.peak > 4000 && std::abs(h.hertz - kTone) < 30; }

// A sound server of this test alone: PulseAudio with one null output ("recorded"), its socket in a
// temporary folder, named to this process (and so to the helpers it starts) by PULSE_SERVER; and
// a recorder of what that output plays.
class SoundServer {
public:
    ~SoundServer() {
        for (QProcess* p : {&m_recorder, &m_server}) {
            p->terminate();  // the server then takes its files away
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts the server and the recorder; false with why when either does not come up.
    bool Start(QString& why) {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        const QString recorder = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (server.isEmpty() || recorder.isEmpty()) {
            why = QStringLiteral(
                "pulseaudio and parec are not installed (scripts/install-deps.sh installs them)");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(variable), m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        m_server.start(
            server,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=recorded rate=%1 channels=1").arg(kRecordRate),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
        m_address = QStringLiteral("unix:") + socket;
        if (!QTest::qWaitFor(
                [&] { return QFile::exists(socket) || m_server.state() == QProcess::NotRunning; }, kMediumWait) ||
            m_server.state() == QProcess::NotRunning) {
            why = QStringLiteral("the sound server did not start");
            return false;
        }
        qputenv("PULSE_SERVER", m_address.toUtf8());
        m_recorder.start(
            recorder, {QStringLiteral("--server=") + m_address, QStringLiteral("--device=recorded.monitor"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRecordRate),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        if (!m_recorder.waitForStarted(kMediumWait)) {
            why = QStringLiteral("the recorder did not start");
            return false;
        }
        return true;
    }

    // What the output played since the last call.
    std::vector<int16_t> Take() {
        m_recorder.waitForReadyRead(50);
        m_pending += m_recorder.readAllStandardOutput();
        std::vector<int16_t> samples(size_t(m_pending.size() / 2));
        std::memcpy(samples.data(), m_pending.constData(), samples.size() * 2);
        m_pending.remove(0, qsizetype(samples.size() * 2));
        return samples;
    }

    // Waits until a stretch of `ms` that the output plays is as `wanted` says; what was heard
    // then, or nothing when no stretch was.
    template <class Wanted>
    std::optional<Heard> WaitFor(Wanted wanted, int ms = 200) {
        Heard heard;
        std::vector<int16_t> stretch;
        const bool found = QTest::qWaitFor(
            [&] {
                const std::vector<int16_t> more = Take();
                stretch.insert(stretch.end(), more.begin(), more.end());
                if (stretch.size() < size_t(kRecordRate / 1000 * ms)) return false;
                heard = Listen(stretch);
                stretch.clear();
                return wanted(heard);
            },
            kMediumWait);
        return found ? std::optional<Heard>(heard) : std::nullopt;
    }

    // The processes that have a stream playing on the server.
    QList<qint64> StreamProcesses() const {
        QProcess list;
        list.start(
            QStandardPaths::findExecutable(QStringLiteral("pactl")),
            {QStringLiteral("--server=") + m_address, QStringLiteral("list"), QStringLiteral("sink-inputs")});
        list.waitForFinished(kMediumWait);
        QList<qint64> pids;
        static const QRegularExpression pid(QStringLiteral("application\\.process\\.id = \"(\\d+)\""));
        for (auto it = pid.globalMatch(QString::fromUtf8(list.readAllStandardOutput())); it.hasNext();)
            pids.append(it.next().captured(1).toLongLong());
        return pids;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_recorder;
    QString m_address;
    QByteArray m_pending;
};

}  // namespace

class HelperSoundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void videoSoundPlaysPausesSeeksFromItsHelper();
    void voiceMemoPlaysFromAHelper();
    void aVoiceMemoThatPlaysNothingIsEndedAndTold();
    void cleanupTestCase();

private:
    std::unique_ptr<SoundServer> m_sound;
    QTemporaryDir m_files;
};

void HelperSoundTest::initTestCase() {
    m_sound = std::make_unique<SoundServer>();
    QString why;
    QVERIFY2(m_sound->Start(why), qPrintable(why));
    QVERIFY2(!MediaBackend::DefaultOutput().isNull(), "the test's sound server shows no output");
}

void HelperSoundTest::cleanupTestCase() {
    VideoPreView::CloseCurrent();
    AudioPreView::ResetShareInstance();
    m_sound.reset();
}

void HelperSoundTest::videoSoundPlaysPausesSeeksFromItsHelper() {
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.showWindow();
    preview.ShowVideoFilePreView(WriteBackupFile(m_files, QStringLiteral("IMG_0001.MOV"), MovieWithTone(8.0)));
    XSMediaPlayer* view = preview.playView();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->playButton()->isEnabled(), kMediumWait);
    HelperPlayer* player = view->player();
    QVERIFY(player->hasAudio());

    // Play: the tone, from the helper's process and not the program's.
    view->PlayButtonEvent();
    const std::optional<Heard> tone = m_sound->WaitFor(TheTone);
    QVERIFY2(tone, "no tone");
    const QList<qint64> streams = m_sound->StreamProcesses();
    QVERIFY2(streams.contains(player->HelperProcessId()), qPrintable(QString::number(streams.size())));
    QVERIFY(!streams.contains(QCoreApplication::applicationPid()));

    // A quarter of the volume: the same tone at a quarter of its level.
    view->volumeSlider()->setValue(25);
    const int full = tone->peak;
    QVERIFY2(m_sound->WaitFor([&](const Heard& h) { return std::abs(h.peak - full / 4) < full / 16; }),
             "the volume did not fall to a quarter");
    view->volumeSlider()->setValue(100);

    // Pause: silence, for as long as it is paused, and the position holds.
    view->PlayButtonEvent();
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, kMediumWait);
    const auto silent = [](const Heard& h) { return h.peak < 100; };
    QVERIFY2(m_sound->WaitFor(silent), "no silence on pause");
    const qint64 pausedAt = player->position();
    const std::optional<Heard> paused = m_sound->WaitFor([](const Heard&) { return true; }, 600);
    QVERIFY2(paused && silent(*paused), "sound while paused");
    QCOMPARE(player->position(), pausedAt);

    // The position slider moved to 5 s: the tone again, at the full volume, from there on.
    view->videoSlierChangeValue(5);
    QVERIFY2(m_sound->WaitFor([&](const Heard& h) { return TheTone(h) && h.peak > full * 3 / 4; }),
             "no tone at the full volume after the seek");
    QVERIFY2(player->position() >= 5000, qPrintable(QString::number(player->position())));
    VideoPreView::CloseCurrent();
}

void HelperSoundTest::voiceMemoPlaysFromAHelper() {
    AudioPreView& preview = AudioPreView::shareInstance();
    const QByteArray tune = QByteArray::fromStdString(EncodeSoundMovie(Tone(3.0), kRate));
    preview.ShowAudioPreview(WriteBackupFile(m_files, QStringLiteral("0123456789abcdef"), tune), false);
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    auto* memo = qobject_cast<MediaFilePlayer*>(preview.Player());
    QVERIFY(memo);
    preview.playEvent();
    QVERIFY2(m_sound->WaitFor(TheTone), "no tone");
    QVERIFY(m_sound->StreamProcesses().contains(memo->Player()->HelperProcessId()));
    preview.StopEvent();
}

// A voice memo whose one chunk of samples lies past its end (stco: version and flags, entry count,
// then the offset) loads, and once play is pressed comes to its end without its position moving:
// it cannot be played, as the preview says, and its helper is ended (it waited there unseen, the
// preview showing a memo that had played to its end). One that plays moves its position.
void HelperSoundTest::aVoiceMemoThatPlaysNothingIsEndedAndTold() {
    const std::string tune = EncodeSoundMovie(Tone(1.0), kRate);
    const struct {
        const char* what;
        std::string bytes;
        bool plays;
    } memos[] = {{"a memo of a second", tune, true}, {"a memo whose samples lie past its end", SamplesPastTheEnd(tune), false}};
    for (const auto& memo : memos) {
        AudioPreView& preview = AudioPreView::shareInstance();
        preview.ShowAudioPreview(WriteBackupFile(m_files, QStringLiteral("0123456789abcdef"), QByteArray::fromStdString(memo.bytes)), false);
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        auto* player = qobject_cast<MediaFilePlayer*>(preview.Player());
        QVERIFY2(player, memo.what);
        const pid_t helper = pid_t(player->Player()->HelperProcessId());
        if (player->isLoaded()) {  // (a helper that crashes as it loads the memo has told already)
            preview.playEvent();
            const auto within = [&] { return player->Player()->position() > 0 && player->Player()->position() < player->Player()->duration(); };
            QVERIFY2(QTest::qWaitFor([&] { return preview.isMessageShown() || within(); }, kMediumWait), memo.what);
        }
        QVERIFY2(preview.isMessageShown() != memo.plays, memo.what);
        if (!memo.plays) {
            QCOMPARE(preview.MessageText(), Localized(QStringLiteral("AudioCannotPlay")));
            QVERIFY(helper == 0 || kill(helper, 0) != 0);  // ended and reaped (0: it had ended as it loaded)
        }
        AudioPreView::ResetShareInstance();
    }
}

RECORY_QTEST_MAIN(HelperSoundTest)
#include "HelperSound_test.moc"
