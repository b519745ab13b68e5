// The voice driver, the PCM player and the audio preview on a machine without sound: every
// failure to open an audio output is reported and nothing hangs. Where an output exists, the
// same feeds play through. SILK and AMR voice decode on the driver's worker: a decode that never
// ends leaves the window free and is cancelled when the window closes; a file no voice message
// could be (too large, or too long) is refused. Whatever comes next stops the voice that plays.
// The position track and the volume symbol stand out in both appearances; right to left, the
// position slider starts where the elapsed time stands.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <functional>

#include "AudPlay.h"
#include "AmrDecode.h"
#include "Appearance.h"
#include "AudioPreView.h"
#include "BackupFileDevice.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"
#include "PCMDataPlayer.h"
#include "PaintedContrast.h"
#include "QtTestMain.h"
#include "SilkHelper.h"
#include "SilkStream.h"
#include "StandInHelpers.h"
#include "TestWaits.h"
#include "TextContrast.h"

namespace {

constexpr qint64 kArabic = 7;
constexpr qint64 kHebrew = 17;

QString SamplePath() { return QStringLiteral(RECORY_SILK_TESTDATA "/wechat-voice.silk"); }
bool HasSample() { return QFile::exists(SamplePath()); }
// The sample voice, a file of the repository's own (no backup folder).
BackupFilePath Sample() { return BackupFileDevice::FromText(SamplePath(), {}); }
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

// Headerless AMR of `frames` one-byte "no data" frames (0x7C), each 20 ms of sound.
QByteArray NoDataAmr(size_t frames) { return QByteArray(qsizetype(frames), '\x7c'); }

}  // namespace

class AudioPreViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stringFromTime_data();
    void stringFromTime();
    void playerWithoutOutputRefusesAtOnce();
    void driverDecodesIntoItsWorkFolderAndFeeds();
    void driverReportsAMissingDecoder();
    void previewShowsSilkAndPlaysOrSaysWhyNot();
    void previewShowsAmrAndMissingFiles();
    void newVoiceOrClosingStopsPlaybackAndTimers();
    void oversizedOrTruncatedVoice();
    void endlessDecodeLeavesTheWindowFreeAndClosingCancelsIt();
    void amrDecodesOnTheWorkerAndClosingCancelsIt();
    void positionTrackAndVolumeSymbolStandOut();
    void sliderReadsTheWayItsTimesDo();
    void cleanupTestCase() { AudioPreView::ResetShareInstance(); }

private:
    QTemporaryDir m_defaults;
};

void AudioPreViewTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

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
    QCOMPARE(player.play(piece.constData(), 640), PCMDataPlayer::PlayResult::NoOutput);
    QCOMPARE(player.LastError(), Localized(QStringLiteral("AudioNoOutput")));
    QVERIFY(!player.checkBufferHasUsed());
}

void AudioPreViewTest::driverDecodesIntoItsWorkFolderAndFeeds() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    AudPlay driver;
    const QString pcm = driver.SILK_Decoder(Sample());
    QVERIFY2(!pcm.isEmpty(), qPrintable(driver.LastError()));
    QVERIFY(!pcm.startsWith(QFileInfo(SamplePath()).absolutePath()));  // never beside the voice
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
        QTRY_VERIFY_WITH_TIMEOUT(!driver.isFeeding(), TestWaits::Ms());  // the whole voice was fed
        QVERIFY(driver.isPlay());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, TestWaits::Ms());
        QCOMPARE(failed.first().first().toString(), Localized(QStringLiteral("AudioNoOutput")));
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
    QVERIFY(preview.isLoading());  // decoding on the driver's worker
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QVERIFY2(!preview.isMessageShown(), qPrintable(preview.MessageText()));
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
        QTRY_VERIFY_WITH_TIMEOUT(preview.isMessageShown(), TestWaits::Ms());
        QCOMPARE(preview.MessageText(), Localized(QStringLiteral("AudioNoOutput")));
        QVERIFY(!preview.hasTimers());
        QVERIFY(preview.isPlay());
    }
    QVERIFY(!preview.Window()->grab().isNull());
}

void AudioPreViewTest::previewShowsAmrAndMissingFiles() {
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.ShowAudioPreview(BackupFilePath());
    QVERIFY(preview.isMessageShown());
    QCOMPARE(preview.MessageText(), Localized(QStringLiteral("FileIsNoExists")));
    preview.ShowAudioPreview(BackupFileDevice::FromText(QStringLiteral("/nonexistent/voice.aud"), {}));
    QVERIFY(preview.isMessageShown());

    QTemporaryDir dir;
    const QString amr = dir.filePath(QStringLiteral("voice.aud"));
    QFile file(amr);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(HeaderlessAmr());
    file.close();
    // Not SILK: the AMR header goes in front.
    preview.ShowAudioPreview(BackupFileDevice::FromText(amr, dir.path()));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QVERIFY(!preview.isMessageShown());
    QCOMPARE(preview.duration(), 1.0);
    QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:01"));

    preview.ShowAmrFilePreview(QByteArrayLiteral("not audio at all"));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QVERIFY(!preview.isMessageShown());
    QCOMPARE(preview.duration(), 0.0);
    QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:00"));
    preview.playEvent();  // no player: nothing happens
    QVERIFY(preview.isPlay());
}

// Whatever comes next while a voice plays stops it and its timers: another voice, a voice whose
// file is missing, closing the window (as the shell does on a change of language).
void AudioPreViewTest::newVoiceOrClosingStopsPlaybackAndTimers() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    const struct {
        const char* what;
        std::function<void(AudioPreView&)> next;
    } cases[] = {
        {"a new voice", [](AudioPreView& p) { p.ShowAmrFilePreview(QByteArrayLiteral("#!AMR\n") + HeaderlessAmr()); }},
        {"a missing voice", [](AudioPreView& p) { p.ShowAudioPreview(BackupFilePath()); }},
        {"closing", [](AudioPreView& p) { p.close(); }},
    };
    AudioPreView& preview = AudioPreView::shareInstance();
    for (const auto& c : cases) {
        preview.showWindow();
        preview.ShowAudioPreview(Sample());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        preview.playEvent();
        QVERIFY2(preview.Driver()->isFeeding(), c.what);
        c.next(preview);
        QVERIFY2(!preview.hasTimers(), c.what);
        QVERIFY2(!preview.Driver()->isFeeding(), c.what);
        QVERIFY2(!preview.Driver()->isPlay(), c.what);
    }
    AudioPreView::ResetShareInstance();
}

// Past 4 MiB, or longer than 15,000 frames of 20 ms, a voice file is no voice message: refused
// with words (the same for SILK and AMR). A voice cut off inside a packet plays what is whole.
void AudioPreViewTest::oversizedOrTruncatedVoice() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    QFile sample(SamplePath());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray voice = sample.readAll();
    QTemporaryDir dir;
    const QByteArray amr = QByteArrayLiteral("#!AMR\n") + HeaderlessAmr();
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;  // empty: plays
        double seconds;
    } cases[] = {
        {"SILK past 4 MiB", voice + QByteArray(int(kSilkFileLimit) + 1 - voice.size(), '\0'),
         Localized(QStringLiteral("VoiceTooLarge")), 0},
        {"AMR past 4 MiB", amr + QByteArray(int(kSilkFileLimit) + 1 - amr.size(), '\0'),
         Localized(QStringLiteral("VoiceTooLarge")), 0},
        // One byte a frame, 20 ms each: within the file limit, longer than any voice message.
        {"AMR of no-data frames near 4 MiB", NoDataAmr(kSilkFileLimit - 64), Localized(QStringLiteral("VoiceTooLarge")), 0},
        {"AMR one no-data frame past the longest voice", NoDataAmr(kAmrFrameLimit + 1),
         Localized(QStringLiteral("VoiceTooLarge")), 0},
        {"AMR of no-data frames as long as the longest voice", NoDataAmr(kAmrFrameLimit), {}, kAmrFrameLimit * 0.02},
        {"SILK cut in its last packet", voice.left(voice.size() - 10), {}, double(2.16f)},  // 106 whole packets
    };
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    for (const auto& c : cases) {
        preview.ShowAudioPreview(WriteBackupFile(dir, QStringLiteral("voice.aud"), c.bytes));
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        QVERIFY2(preview.isMessageShown() == !c.message.isEmpty(), c.what);
        QVERIFY2(preview.MessageText() == c.message, qPrintable(preview.MessageText()));
        if (c.message.isEmpty()) QVERIFY2(qAbs(preview.duration() - c.seconds) < 1e-6, c.what);
    }
}

// A decode that never ends (a stand-in helper that never answers) holds nothing up: the window
// shows that it loads and the event loop runs; closing the window cancels the decode, and its
// helper process is ended.
void AudioPreViewTest::endlessDecodeLeavesTheWindowFreeAndClosingCancelsIt() {
    QVERIFY2(HasSample(), "SILK test data missing from tests/data/silk");
    if (!standin::HasNode()) QSKIP("Node.js is not installed (the package nodejs)");
    QTemporaryDir helperFolder;
    standin::Write(QFile::encodeName(helperFolder.path()).toStdString(), standin::kSilent);
    SilkHelper::SetHelperFolder(QFile::encodeName(helperFolder.path()).toStdString());
    AudioPreView::ResetShareInstance();  // a driver that starts its helper from that folder
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.ShowAudioPreview(Sample());
    const pid_t helper = standin::WaitForRequest(QFile::encodeName(helperFolder.path()).toStdString());
    SilkHelper::SetHelperFolder({});
    QVERIFY2(helper > 0, "the stand-in helper never received the voice");
    // Here while the stand-in sits on the voice: showing it did not wait for the decode.
    QVERIFY(preview.isLoading());
    QVERIFY(preview.Driver()->isDecoding());

    preview.CloesButtonEvent();
    QVERIFY(!preview.Driver()->isDecoding());
    QTRY_VERIFY_WITH_TIMEOUT(standin::Gone(helper), TestWaits::Ms());
    // A new voice after the cancelled one decodes with a fresh helper.
    preview.showWindow();
    preview.ShowAudioPreview(Sample());
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QCOMPARE(preview.duration(), double(2.18f));
    AudioPreView::ResetShareInstance();
}

// An AMR voice decodes on the driver's worker, as SILK does: showing it returns at once with the
// window loading, and closing the window cancels the decode (no player follows for it). A voice
// shown after it plays.
void AudioPreViewTest::amrDecodesOnTheWorkerAndClosingCancelsIt() {
    QTemporaryDir dir;
    const BackupFilePath longest = WriteBackupFile(dir, QStringLiteral("long.aud"), NoDataAmr(kAmrFrameLimit));
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.ShowAudioPreview(longest);
    QVERIFY(preview.isLoading());
    QVERIFY(preview.Driver()->isDecoding());
    preview.CloesButtonEvent();
    QVERIFY(!preview.Driver()->isDecoding());
    QVERIFY(!preview.Player());

    preview.showWindow();
    preview.ShowAudioPreview(WriteBackupFile(dir, QStringLiteral("short.aud"), HeaderlessAmr()));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
    QVERIFY2(!preview.isMessageShown(), qPrintable(preview.MessageText()));
    QCOMPARE(preview.duration(), 1.0);  // the short voice, not the cancelled long one
    AudioPreView::ResetShareInstance();
}

// The position track and the volume symbol stand out as controls (at least 3:1) against the
// window behind them, in the light and the dark appearance: the painted colour furthest from the
// background, in the slider's column past the handle and in the symbol's square, against the
// background above each.
void AudioPreViewTest::positionTrackAndVolumeSymbolStandOut() {
    for (const QString& appearance : {Appearance::kAqua, Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(appearance);
        AudioPreView& preview = AudioPreView::shareInstance();
        preview.showWindow();
        preview.ShowAmrFilePreview(QByteArrayLiteral("#!AMR\n") + HeaderlessAmr());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        QVERIFY(QTest::qWaitForWindowExposed(preview.Window(), TestWaits::Ms()));
        const QImage window = preview.Window()->grab().toImage();
        const auto placeOf = [&](QWidget* control) {
            return QRect(control->mapTo(preview.Window(), QPoint(0, 0)), control->size());
        };
        const QRect slider = placeOf(preview.PositionSlider());
        const QRect track(slider.left() + slider.width() * 3 / 4, slider.top(), 1, slider.height());
        const struct {
            const char* what;
            QRect place;
        } controls[] = {{"position track", track}, {"volume symbol", placeOf(preview.VolumeSymbol())}};
        for (const auto& c : controls) {
            const QColor background = window.pixelColor(c.place.left(), c.place.top() - 2);
            const double ratio = PaintedContrast(window, c.place, background);
            const QString what = appearance + QStringLiteral(", ") + QLatin1String(c.what);
            QVERIFY2(ratio >= 3.0, qPrintable(what + QStringLiteral(": %1:1").arg(ratio, 0, 'f', 2)));
        }
        AudioPreView::ResetShareInstance();
    }
    Appearance::shared().SetForcedName(QString());
}

// Where the handle stands at the start of a voice, found in the painted slider: the handle is the
// part taller than the groove, so its columns hold more painted pixels than the groove's. It
// must stand at the elapsed time's end of the slider: the left in English, the right in Arabic
// and Hebrew.
void AudioPreViewTest::sliderReadsTheWayItsTimesDo() {
    const auto handleCentreAtStart = [](QSlider* slider) {
        slider->setValue(slider->minimum());
        const QImage image = slider->grab().toImage();
        const QRgb background = image.pixel(image.width() / 2, 0);
        std::vector<int> painted(size_t(image.width()), 0);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) painted[size_t(x)] += image.pixel(x, y) != background;
        std::vector<int> sorted = painted;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        const int groove = sorted[sorted.size() / 2];
        int sum = 0, n = 0;
        for (int x = 0; x < image.width(); ++x)
            if (painted[size_t(x)] > groove + 2) sum += x, ++n;
        return n == 0 ? -1 : sum / n;
    };
    const struct {
        const char* what;
        qint64 language;
        bool rtl;
    } languages[] = {{"English", NSLanguage::kEnglish, false}, {"Arabic", kArabic, true}, {"Hebrew", kHebrew, true}};
    for (const auto& l : languages) {
        NSLanguage::shareInstance().setLanguage(l.language);
        AudioPreView& preview = AudioPreView::shareInstance();
        preview.showWindow();
        preview.ShowAmrFilePreview(QByteArrayLiteral("#!AMR\n") + HeaderlessAmr());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        QVERIFY(QTest::qWaitForWindowExposed(preview.Window(), TestWaits::Ms()));
        QSlider* position = preview.PositionSlider();
        const int middle = position->x() + position->width() / 2;
        // The painted handle at the start.
        const int handle = handleCentreAtStart(position);
        QVERIFY2(handle >= 0, l.what);
        const int handleX = position->x() + handle;
        QVERIFY2(l.rtl ? handleX > middle : handleX < middle, l.what);
        // The elapsed time at that end, the total at the other; the volume starts beside its symbol.
        const int elapsed = preview.ElapsedLabel()->geometry().center().x();
        const int total = preview.TotalLabel()->geometry().center().x();
        QVERIFY2(l.rtl ? (elapsed > middle && total < middle) : (elapsed < middle && total > middle), l.what);
        QSlider* volume = preview.VolumeSlider();
        QCOMPARE(volume->invertedAppearance(), l.rtl);
        QCOMPARE(position->invertedAppearance(), l.rtl);
        if (const QString shots = qEnvironmentVariable("RECORY_TEST_SHOTS"); !shots.isEmpty())
            preview.Window()->grab().save(QStringLiteral("%1/audio-preview-%2.png").arg(shots, QLatin1String(l.what)));
        AudioPreView::ResetShareInstance();  // a change of language makes the window anew
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

RECORY_QTEST_MAIN(AudioPreViewTest)
#include "AudioPreView_test.moc"
