// The voice driver, the PCM player and the audio preview on a machine without sound: every
// failure to open an audio output is reported and nothing hangs. Where an output exists, the
// same feeds play through.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>

#include "AudPlay.h"
#include "AudioPreView.h"
#include "NSLanguage.h"
#include "PCMDataPlayer.h"
#include "QtTestMain.h"
#include "SilkHelper.h"

namespace {

QString Sample() { return QStringLiteral(RECORY_SILK_TESTDATA "/wechat-voice.silk"); }
bool HasSample() { return QFile::exists(Sample()); }
bool HasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// One second of a tone as headerless AMR frames (as WeChat keeps non-SILK voice).
QByteArray HeaderlessAmr() {
    QByteArray frames;
    void* encoder = Encoder_Interface_init(0);
    short speech[160];
    unsigned char frame[64];
    for (int f = 0; f < 50; ++f) {
        for (int i = 0; i < 160; ++i) speech[i] = static_cast<short>(6000 * std::sin((f * 160 + i) * 0.3));
        const int n = Encoder_Interface_Encode(encoder, MR122, speech, frame, 0);
        frames.append(reinterpret_cast<const char*>(frame), n);
    }
    Encoder_Interface_exit(encoder);
    return frames;
}

}  // namespace

class AudioPreViewTest : public QObject {
    Q_OBJECT
private slots:
    void stringFromTime_data();
    void stringFromTime();
    void playerWithoutOutputRefusesAtOnce();
    void driverDecodesIntoItsWorkFolderAndFeeds();
    void driverReportsAMissingDecoder();
    void previewShowsSilkAndPlaysOrSaysWhyNot();
    void previewShowsAmrAndMissingFiles();
    void newVoiceOrClosingStopsPlaybackAndTimers();
};

void AudioPreViewTest::stringFromTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00:00";
    QTest::newRow("65.7") << 65.7 << "00:01:05";
    QTest::newRow("3599.9") << 3599.9 << "00:59:59";
    QTest::newRow("3600") << 3600.0 << "01:00:00";
    QTest::newRow("36000") << 36000.0 << "10:00:00";
}

void AudioPreViewTest::stringFromTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(AudioPreView::stringFromTime(seconds), text);
}

void AudioPreViewTest::playerWithoutOutputRefusesAtOnce() {
    if (HasAudioOutput()) QSKIP("this machine has an audio output");
    PCMDataPlayer player;
    const QByteArray piece(640, '\0');
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(player.play(piece.constData(), 640), PCMDataPlayer::PlayResult::NoOutput);
    QCOMPARE(player.LastError(), QStringLiteral("no audio output device"));
    QVERIFY(!player.checkBufferHasUsed());
    QVERIFY(clock.elapsed() < 2000);
}

void AudioPreViewTest::driverDecodesIntoItsWorkFolderAndFeeds() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    AudPlay driver;
    const QString pcm = driver.SILK_Decoder(Sample());
    QVERIFY2(!pcm.isEmpty(), qPrintable(driver.LastError()));
    QVERIFY(!pcm.startsWith(QFileInfo(Sample()).absolutePath()));  // never beside the voice
    QCOMPARE(QFileInfo(pcm).size(), qint64(51360 * 2));
    QCOMPARE(driver.getPlayAllLeng(), 2.18f);

    // A second decode of the same voice gets its own file; the previous one is gone.
    const QString again = driver.SILK_Decoder(Sample());
    QVERIFY(again != pcm);
    QVERIFY(!QFile::exists(pcm));

    QCOMPARE(driver.APlay(QString()), -1);
    QVERIFY(driver.isPlay());  // set all the same
    driver.Stop();

    QSignalSpy failed(&driver, &AudPlay::PlaybackFailed);
    QCOMPARE(driver.APlay(again), 1);
    QVERIFY(driver.isPlay());
    QVERIFY(driver.isFeeding());
    QCOMPARE(driver.APlay(again), 1);  // while feeding: goes on where it is
    if (HasAudioOutput()) {
        QTRY_VERIFY_WITH_TIMEOUT(!driver.isFeeding(), 10000);  // the whole voice was fed
        QVERIFY(driver.isPlay());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 2000);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("no audio output device"));
        QVERIFY(!driver.isFeeding());
    }
    driver.Stop();
    QVERIFY(!driver.isPlay());
}

void AudioPreViewTest::driverReportsAMissingDecoder() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    QTemporaryDir empty;
    SilkHelper::SetHelperFolder(QFile::encodeName(empty.path()).toStdString());
    AudPlay driver;
    const QString pcm = driver.SILK_Decoder(Sample());
    SilkHelper::SetHelperFolder({});
    QVERIFY(pcm.isEmpty());
    QVERIFY2(driver.LastError().contains(QStringLiteral("helper was not found")), qPrintable(driver.LastError()));
}

void AudioPreViewTest::previewShowsSilkAndPlaysOrSaysWhyNot() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.ShowAudioPreview(Sample());
    QVERIFY(!preview.isMessageShown());
    QCOMPARE(preview.duration(), double(2.18f));
    QCOMPARE(preview.TimerBeginText(), QStringLiteral("00:00:00"));
    QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:02"));
    QVERIFY(preview.isPlay());

    preview.playEvent();
    QVERIFY(!preview.isPlay());
    if (HasAudioOutput()) {
        preview.playEvent();  // no pause for SILK voice
        QVERIFY(!preview.isPlay());
        QVERIFY(preview.hasTimers());
        preview.StopEvent();
        QVERIFY(preview.isPlay());
        QVERIFY(!preview.hasTimers());
    } else {
        // No audio output: the preview says so and its timers stop.
        QTRY_VERIFY_WITH_TIMEOUT(preview.isMessageShown(), 2000);
        QCOMPARE(preview.MessageText(), QStringLiteral("no audio output device"));
        QVERIFY(!preview.hasTimers());
        QVERIFY(preview.isPlay());
    }
    QVERIFY(!preview.Window()->grab().isNull());
}

void AudioPreViewTest::previewShowsAmrAndMissingFiles() {
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.ShowAudioPreview(QString());
    QVERIFY(preview.isMessageShown());
    QCOMPARE(preview.MessageText(), Localized(QStringLiteral("FileIsNoExists")));
    preview.ShowAudioPreview(QStringLiteral("/nonexistent/voice.aud"));
    QVERIFY(preview.isMessageShown());

    QTemporaryDir dir;
    const QString amr = dir.filePath(QStringLiteral("voice.aud"));
    QFile file(amr);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(HeaderlessAmr());
    file.close();
    preview.ShowAudioPreview(amr);  // not SILK: the AMR header goes in front
    QVERIFY(!preview.isMessageShown());
    QCOMPARE(preview.duration(), 1.0);
    QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:01"));

    preview.ShowAmrFilePreview(QByteArrayLiteral("not audio at all"));
    QCOMPARE(preview.duration(), 0.0);
    QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:00"));
    preview.playEvent();  // no player: nothing happens
    QVERIFY(preview.isPlay());
}

void AudioPreViewTest::newVoiceOrClosingStopsPlaybackAndTimers() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    // A new voice stops the one that plays.
    preview.ShowAudioPreview(Sample());
    preview.playEvent();
    QVERIFY(preview.Driver()->isFeeding());
    preview.ShowAmrFilePreview(QByteArrayLiteral("#!AMR\n") + HeaderlessAmr());
    QVERIFY(!preview.hasTimers());
    QVERIFY(!preview.Driver()->isFeeding());

    preview.ShowAudioPreview(Sample());
    preview.playEvent();
    preview.close();  // as the shell does on a change of language
    QVERIFY(!preview.hasTimers());
    QVERIFY(!preview.Driver()->isFeeding());
    QVERIFY(!preview.Driver()->isPlay());
    AudioPreView::ResetShareInstance();
}

RECORY_QTEST_MAIN(AudioPreViewTest)
#include "AudioPreView_test.moc"
