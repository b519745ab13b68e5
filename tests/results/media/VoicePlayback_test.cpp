// Voice memos and voice notes play: what a file is comes from its first bytes (a table of the
// headers, CAF and AIFF among them); sound in a container (AAC in M4A, Opus in Ogg, PCM in CAF,
// AIFF and WAV, stored without an extension as a backup stores them) loads in the audio preview
// with its length and plays, or says in words why not; a click on a voice memo's play button and
// a chat's voice note take the same way.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "AudioPreView.h"
#include "BackupFileDevice.h"
#include "ChatPreviews.h"
#include "MediaBackend.h"
#include "MediaCellDelegate.h"
#include "MediaFilePlayer.h"
#include "MediaGridView.h"
#include "MediaTestSupport.h"
#include "NSLanguage.h"
#include "NSRecoryMusicView.h"
#include "NSUserDefaults.h"
#include "QtTestMain.h"
#include "SampleDocuments.h"
#include "SoundFiles.h"
#include "TestWaits.h"
#include "ViewTestSupport.h"
#include "VoiceFile.h"

namespace {

bool HasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }


// Waits until the preview has loaded what it was given; false when it is still loading.
bool Loaded(AudioPreView& preview) {
    QDeadlineTimer deadline(kMediumWait);
    while (preview.isLoading() && !deadline.hasExpired()) QTest::qWait(10);
    return !preview.isLoading();
}

// Play pressed on a loaded sound: with an audio output the position advances; without one the
// window says so and nothing is left running.
void PlaysOrSaysWhyNot(AudioPreView& preview, const char* what) {
    // Every position the slider showed (the sound may have ended by the time the test looks).
    QSignalSpy positions(preview.PositionSlider(), &QSlider::valueChanged);
    const auto furthest = [&positions] {
        int most = 0;
        for (const QList<QVariant>& p : positions) most = std::max(most, p.first().toInt());
        return most;
    };
    preview.playEvent();
    if (HasAudioOutput()) {
        QVERIFY2(!preview.isPlay(), what);
        QTRY_VERIFY2_WITH_TIMEOUT(furthest() >= 3, what, kMediumWait);  // 0.3 s played
        preview.StopEvent();
    } else {
        QVERIFY2(preview.isMessageShown(), what);
        QCOMPARE(preview.MessageText(), Localized(QStringLiteral("AudioNoOutput")));
    }
    QVERIFY2(preview.isPlay(), what);
    QVERIFY2(!preview.hasTimers(), what);
}

}  // namespace

class VoicePlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void whatTheFirstBytesShow_data();
    void whatTheFirstBytesShow();
    void containersLoadAndPlayByTheirContent();
    void whatCannotPlaySaysWhy();
    void voiceMemoPlayButtonAndChatVoiceNote();
    void cleanupTestCase() { AudioPreView::ResetShareInstance(); }

private:
    QTemporaryDir m_defaults;
    QTemporaryDir m_files;
};

void VoicePlaybackTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    // The program plays with Qt Multimedia's FFmpeg backend (chosen when it loads).
    QVERIFY2(MediaBackend::Name() == QStringLiteral("ffmpeg"), "QT_MEDIA_BACKEND names another backend");
}

void VoicePlaybackTest::whatTheFirstBytesShow_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("asVoice");  // a chat's voice file ("*.aud;")
    QTest::addColumn<int>("asMemo");   // any other audio file
    using P = VoiceFile::Playback;
    const auto row = [](const char* name, const QByteArray& head, const char* container, P voice, P memo) {
        QTest::newRow(name) << head << QString::fromLatin1(container) << int(voice) << int(memo);
    };
    const QByteArray tune = Bytes(EncodeWav(MakeTune(8000, 0.1), 8000));
    row("SILK", QByteArray("\x02#!SILK_V3\x0f\x00", 12), "", P::Silk, P::Silk);
    row("SILK without 0x02", "#!SILK_V3\x0f", "", P::Silk, P::Silk);
    row("AMR with its header", "#!AMR\n<\x48\xf5", "amr", P::Amr, P::Amr);
    row("headerless AMR", QByteArray::fromHex("3c48f51f9600"), "", P::HeaderlessAmr, P::Media);
    row("CAF", Bytes(EncodeCaf(MakeTune(8000, 0.1), 8000)).left(16), "caf", P::Media, P::Media);
    row("AIFF", Bytes(EncodeAiff(MakeTune(8000, 0.1), 8000)).left(16), "aiff", P::Media, P::Media);
    row("AIFF-C", QByteArray("FORM\0\0\0\x40" "AIFCFVER", 16), "aiff", P::Media, P::Media);
    row("FORM of another kind", QByteArray("FORM\0\0\0\x40" "8SVXVHDR", 16), "", P::HeaderlessAmr, P::Media);
    row("WAV", tune.left(16), "wav", P::Media, P::Media);
    // Another RIFF form is no sound: an AVI video goes to the player, as a voice file to AMR.
    row("AVI", QByteArray("RIFF\x10\0\0\0" "AVI LIST", 16), "", P::HeaderlessAmr, P::Media);
    row("M4A", Bytes(RepositorySound("voice-memo.m4a")).left(16), "m4a", P::Media, P::Media);
    row("Opus in Ogg", Bytes(RepositorySound("voice-note.opus")).left(16), "ogg", P::Media, P::Media);
    row("MP3 with ID3", "ID3\x04\0\0\0\0\0\x23", "mp3", P::Media, P::Media);
    row("MP3 frame", QByteArray::fromHex("fffb9064"), "mp3", P::Media, P::Media);
    row("AAC in ADTS", QByteArray::fromHex("fff15080"), "aac", P::Media, P::Media);
    row("AAC in ADTS, MPEG-2", QByteArray::fromHex("fff95080"), "aac", P::Media, P::Media);
    row("plain text", "hello, not sound", "", P::HeaderlessAmr, P::Media);
    row("empty", "", "", P::HeaderlessAmr, P::Media);
}

void VoicePlaybackTest::whatTheFirstBytesShow() {
    QFETCH(QByteArray, head);
    QFETCH(QString, container);
    QFETCH(int, asVoice);
    QFETCH(int, asMemo);
    QCOMPARE(VoiceFile::Container(head), container);
    QCOMPARE(int(VoiceFile::PlaybackOf(head, true)), asVoice);
    QCOMPARE(int(VoiceFile::PlaybackOf(head, false)), asMemo);
    // A voice file that is not SILK is saved under the extension it really has, AMR by default.
    if (VoiceFile::PlaybackOf(head, true) != VoiceFile::Playback::Silk) {
        QCOMPARE(VoiceFile::RealExtension(head), container.isEmpty() ? QStringLiteral("amr") : container);
        QCOMPARE(VoiceFile::NeedsAmrHeader(head), container.isEmpty());
    }
}

// Each container, stored without an extension, loads with its length and plays (or, without an
// audio output, says so). A chat's voice file (".aud") holding a container plays the same way.
void VoicePlaybackTest::containersLoadAndPlayByTheirContent() {
    const std::vector<int16_t> tune = MakeTune(8000, 2.0);
    const struct {
        const char* what;
        QByteArray bytes;
        bool voiceFile;
    } cases[] = {
        {"AAC in M4A (a voice memo)", Bytes(RepositorySound("voice-memo.m4a")), false},
        {"Opus in Ogg (a voice note)", Bytes(RepositorySound("voice-note.opus")), true},
        {"PCM in CAF", Bytes(EncodeCaf(tune, 8000)), false},
        {"PCM in AIFF", Bytes(EncodeAiff(tune, 8000)), false},
        {"PCM in WAV", Bytes(EncodeWav(tune, 8000)), false},
        {"CAF in a WeChat voice file", Bytes(EncodeCaf(tune, 8000)), true},
    };
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    for (const auto& c : cases) {
        QVERIFY2(c.bytes.size() > 100, c.what);
        preview.ShowAudioPreview(WriteBackupFile(m_files, QStringLiteral("0123456789abcdef"), c.bytes), c.voiceFile);
        QVERIFY2(preview.isLoading(), c.what);
        QVERIFY(Loaded(preview));
        QVERIFY2(!preview.isMessageShown(), qPrintable(QString::fromLatin1(c.what) + QStringLiteral(": ") + preview.MessageText()));
        QVERIFY2(qAbs(preview.duration() - 2.0) < 0.1, qPrintable(QString::number(preview.duration())));
        QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:02"));
        QVERIFY2(qobject_cast<MediaFilePlayer*>(preview.Player()), c.what);
        PlaysOrSaysWhyNot(preview, c.what);
        if (QTest::currentTestFailed()) return;
    }
}

// What the installed decoders cannot play says so in words, never "does not exist".
void VoicePlaybackTest::whatCannotPlaySaysWhy() {
    QByteArray unknownCodec = Bytes(EncodeCaf(MakeTune(8000, 1.0), 8000));
    unknownCodec.replace(unknownCodec.indexOf("lpcm"), 4, "zzzz");
    const QByteArray m4a = Bytes(RepositorySound("voice-memo.m4a"));
    const struct {
        const char* what;
        QByteArray bytes;
        const char* key;
    } cases[] = {
        {"a codec no decoder reads", unknownCodec, "AudioNoDecoder"},
        {"an M4A cut in half", m4a.left(m4a.size() / 2), "AudioCannotPlay"},
        {"text in an M4A file", QByteArray(2000, 'x'), "AudioCannotPlay"},
    };
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    for (const auto& c : cases) {
        preview.ShowAudioPreview(WriteBackupFile(m_files, QStringLiteral("fedcba9876543210"), c.bytes), false);
        QVERIFY(Loaded(preview));
        QVERIFY2(preview.isMessageShown(), c.what);
        QVERIFY2(preview.MessageText() == Localized(QString::fromLatin1(c.key)), qPrintable(preview.MessageText()));
        preview.playEvent();  // nothing to play: nothing happens
        QVERIFY2(preview.isPlay() && !preview.hasTimers(), c.what);
    }
}

// The way a click takes: the play button of a voice memo item (an M4A memo and an Opus note in
// the voice memo view), and a chat's voice note opened by its path.
void VoicePlaybackTest::voiceMemoPlayButtonAndChatVoiceNote() {
    MediaBackup backup;
    NSRecoryMusicView view;
    view.view()->resize(600, 400);
    view.StartUpdateUI();
    view.AddRecoryFile(Files({backup.Store("20250518 093000.m4a", Bytes(RepositorySound("voice-memo.m4a")), "2025-05-18"),
                              backup.Store("note.opus", Bytes(RepositorySound("voice-note.opus")), "2025-05-17")}));
    view.RefreshNow();
    view.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.view(), TestWaits::Ms()));
    MediaGridView* grid = view.Grid();
    for (int day = 0; day < 2; ++day) {
        const QModelIndex item = view.Model()->index(0, 0, view.Model()->index(day, 0));
        const QString name = view.Model()->File(item)->Name();
        grid->ClickAt(grid->CellDelegate()->ImageRect(grid->visualRect(item), false).center());
        QVERIFY2(AudioPreView::HasShareInstance(), qPrintable(name));
        AudioPreView& preview = AudioPreView::shareInstance();
        QVERIFY(preview.Window()->isVisible());
        QCOMPARE(preview.Title(), name);
        QVERIFY(Loaded(preview));
        QVERIFY2(!preview.isMessageShown(), qPrintable(name + QStringLiteral(": ") + preview.MessageText()));
        QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:02"));
        PlaysOrSaysWhyNot(preview, qPrintable(name));
        if (QTest::currentTestFailed()) return;
    }

    // A chat's voice note, by the path of its stored file: titled with the chat's voice label and
    // the message's time, as a voice memo is with its name.
    ChatPreviews::OpenAudio(WriteBackupFile(m_files, QStringLiteral("4f1a9c2ed0"), Bytes(RepositorySound("voice-note.opus"))),
                            QStringLiteral("2025-05-17 08:15:00"));
    AudioPreView& preview = AudioPreView::shareInstance();
    QCOMPARE(preview.Title(), QStringLiteral("Voice \u20682025-05-17 08:15:00\u2069"));
    QVERIFY(Loaded(preview));
    QVERIFY2(!preview.isMessageShown(), qPrintable(preview.MessageText()));
    PlaysOrSaysWhyNot(preview, "chat voice note");
}

RECORY_QTEST_MAIN(VoicePlaybackTest)
#include "VoicePlayback_test.moc"
