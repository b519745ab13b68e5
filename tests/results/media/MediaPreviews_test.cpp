// The preview windows: the picture window (size in the title, the "NotResources" text, HEIC
// through libheif), the text window (in the encoding its mark names, else UTF-8, else Latin-1;
// a long text cut on a character of its encoding), and the video window (its size from the
// video's, the message for what it cannot play, playing and stopping on close); and which
// preview an item opens, by its content where its name says video but it holds only sound (an
// AVI and a movie of unreadable track headers stay videos), told from a bounded look into the
// movie however large its movie box; a video whose headers declare frames past the picture
// budget (a movie's tracks, an AVI's header list, a Matroska file's tracks) is refused before it
// plays.
#include <QTest>
#include <csignal>
#include <QtEndian>

#include "Appearance.h"
#include "AudioPreView.h"
#include "AviWriter.h"
#include "BackupFileDevice.h"
#include "HeicWriter.h"
#include "HostilePictures.h"
#include "MediaContainer.h"
#include "MediaHelperPool.h"
#include "MediaPreviews.h"
#include "MediaTestSupport.h"
#include "MovieTracks.h"
#include "NSLanguage.h"
#include "NSRecoryVideoView.h"
#include "NSUserDefaults.h"
#include "PaintedContrast.h"
#include "NamingFiles.h"
#include "OpenWatch.h"
#include "PhotoPreView.h"
#include "PipeWatchdog.h"
#include "PictureDecoder.h"
#include "PictureJobs.h"
#include "QtTestMain.h"
#include "QuickTimeWriter.h"
#include "RawFile.h"
#include "RgbImage.h"
#include "SampleDocuments.h"
#include "SoundFiles.h"
#include "JpegWriter.h"
#include "TextBeginning.h"
#include "TxtPreView.h"
#include "VideoPreView.h"

namespace {
// A helper that played is waited for as long as the program lets it end its medium, and a margin.
constexpr int kEndingWait = TestWaits::Ms(MediaHelperPool::kEndingLimit);

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The file `name` of the temporary folder, as a backup's file of that folder.
BackupFilePath At(const QTemporaryDir& dir, const QString& name) {
    return BackupFileDevice::FromText(dir.filePath(name), dir.path());
}


// A small HEIC picture made with libheif's own encoder; empty when it has no HEVC encoder.
QByteArray MakeHeic(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(200, 60, 60));
    return HeicWriter::Encode(image);
}

// A movie of sound only (one second of a tune), under the brand of the name it is kept under.
QByteArray SoundOnlyMovie(const char (&brand)[5]) { return Bytes(EncodeSoundMovie(MakeTune(8000, 1.0), 8000, brand)); }

// The same movie with `count` empty boxes after its first: more top-level boxes than the track
// headers are looked for in, so only the player can tell what it holds. Its one chunk offset
// (stco: version and flags, count, then the offset) moves with the boxes.
QByteArray BehindManyBoxes(QByteArray movie, int count) {
    const QByteArray empty = QByteArray::fromHex("00000008") + "free";
    const qsizetype first = qFromBigEndian<quint32>(movie.constData());
    movie.insert(first, empty.repeated(count));
    const qsizetype at = movie.indexOf("stco") + 12;
    qToBigEndian<quint32>(qFromBigEndian<quint32>(movie.constData() + at) + quint32(empty.size() * count), movie.data() + at);
    return movie;
}

std::vector<std::string> Frames(int width, int height) {
    RgbImage frame(width, height);
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(EncodeJpeg(frame));
    return frames;
}

QByteArray Movie(int width, int height) { return Bytes(EncodeJpegMovie(Frames(width, height), width, height, 2)); }

QByteArray BoxOf(const char* type, const QByteArray& body) {
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(quint32(8 + body.size()), box.data());
    return box + type + body;
}

// A track box of the handler type: trak > mdia > hdlr (version and flags, pre-defined, type).
QByteArray Track(const char* handler) {
    return BoxOf("trak", BoxOf("mdia", BoxOf("hdlr", QByteArray(8, '\0') + handler + QByteArray(12, '\0'))));
}

// A real AVI video: Motion-JPEG frames in a RIFF "AVI " file.
QByteArray Avi(int width, int height) { return Bytes(EncodeJpegAvi(Frames(width, height), width, height, 2)); }

// The movie with its (only) track's handler box cut to its first 8 bytes, so that the handler type
// is missing; a "free" box fills the rest, so every box around it still fits.
QByteArray ShortHandler(QByteArray movie) {
    const qsizetype at = movie.indexOf("hdlr") - 4;
    const quint32 size = qFromBigEndian<quint32>(movie.constData() + at);
    qToBigEndian<quint32>(16, movie.data() + at);
    qToBigEndian<quint32>(size - 16, movie.data() + at + 16);
    movie.replace(at + 20, 4, "free");
    return movie;
}

// The movie with its track's media box reaching past the track that holds it (rule 1).
QByteArray MediaPastItsTrack(QByteArray movie) {
    const qsizetype at = movie.indexOf("mdia") - 4;
    qToBigEndian<quint32>(qFromBigEndian<quint32>(movie.constData() + at) + 64, movie.data() + at);
    return movie;
}
// A playlist of one segment: the file at `path`.
QByteArray Playlist(const QString& path) { return QByteArray::fromStdString(PlaylistNaming(QFile::encodeName(path).toStdString())); }

// The file with the two 32-bit little-endian values after the chunk id's head (its id, size) and
// `offset` bytes of its body replaced by the size (an AVI's avih at 32, strf at 4).
QByteArray WithChunkSize(QByteArray avi, const char* id, int offset, qint32 width, qint32 height) {
    const qsizetype at = avi.indexOf(id) + 8 + offset;
    qToLittleEndian<qint32>(width, avi.data() + at);
    qToLittleEndian<qint32>(height, avi.data() + at + 4);
    return avi;
}

// A movie of small frames whose track header and sample description declare `size`.
QByteArray MovieDeclaring(QSize size) { return Bytes(EncodeJpegMovie(Frames(64, 48), size.width(), size.height(), 2)); }

// The movie with its track header's size (16.16 fixed point at 76 of its body) replaced.
QByteArray WithTrackHeaderSize(QByteArray movie, QSize size) {
    const qsizetype at = movie.indexOf("tkhd") + 4 + 76;
    qToBigEndian<quint32>(quint32(size.width()) << 16, movie.data() + at);
    qToBigEndian<quint32>(quint32(size.height()) << 16, movie.data() + at + 4);
    return movie;
}

// A Matroska element: its ID's bytes, its size (8 bytes: the marker 01 and 7 big-endian bytes),
// its body.
QByteArray Element(const char* id, const QByteArray& body) {
    QByteArray size(8, '\0');
    qToBigEndian<quint64>(quint64(body.size()), size.data());
    size[0] = 1;
    return QByteArray::fromHex(id) + size + body;
}
QByteArray Unsigned(const char* id, quint64 value) {
    QByteArray bytes(8, '\0');
    qToBigEndian<quint64>(value, bytes.data());
    return Element(id, bytes);
}

// A Matroska file of one video track of the frame size: its tracks before its cluster, or after
// it and placed by a seek head (or not at all).
enum class TracksAt { First, AfterClusterSought, AfterClusterUnsought };
QByteArray Matroska(QSize frame, TracksAt at = TracksAt::First) {
    const QByteArray header = Element("1A45DFA3", Element("4282", "matroska"));
    const QByteArray info = Element("1549A966", Unsigned("2AD7B1", 1000000));
    const QByteArray video = Element("E0", Unsigned("B0", quint64(frame.width())) + Unsigned("BA", quint64(frame.height())));
    const QByteArray tracks = Element("1654AE6B", Element("AE", Unsigned("D7", 1) + Unsigned("83", 1) + Element("86", "V_MJPEG") + video));
    const QByteArray cluster = Element("1F43B675", Unsigned("E7", 0) + Element("A3", QByteArray(64, '\x11')));
    const auto seekHead = [&](quint64 position) {
        return Element("114D9B74", Element("4DBB", Element("53AB", QByteArray::fromHex("1654AE6B")) + Unsigned("53AC", position)));
    };
    QByteArray segment;
    switch (at) {
    case TracksAt::First: segment = info + tracks + cluster; break;
    case TracksAt::AfterClusterSought: {
        const qsizetype head = seekHead(0).size();
        segment = seekHead(quint64(head + info.size() + cluster.size())) + info + cluster + tracks;
        break;
    }
    case TracksAt::AfterClusterUnsought: segment = info + cluster + tracks; break;
    }
    return header + Element("18538067", segment);
}

// An AVI of one progressive Motion-JPEG frame declaring the size, as do the AVI's headers.
QByteArray AviOfProgressiveFrame(QSize size) {
    const QByteArray frame = HostilePictures::JpegDeclaring(size, true);
    return Bytes(EncodeJpegAvi({frame.toStdString()}, size.width(), size.height(), 2));
}

// The movie with its data reference (dref > "url ") no longer marked as in this file: its samples
// lie in another file.
QByteArray DataElsewhere(QByteArray movie) {
    const qsizetype at = movie.indexOf("url ") + 4;
    movie.replace(at, 4, QByteArray(4, '\0'));
    return movie;
}
}  // namespace

class MediaPreviewsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureWindow();
    void textWindow();
    void longTextShowsItsBeginning();
    void textCutsOnACharacterOfItsEncoding();
    void videoWindowSizeAndTime();
    void videoPlaysAndCloseStops();
    void aHelperThatPlayedPlaysTheNext();
    void itemsOpenTheirPreview();
    void movieTracksFromTheBoxes();
    void soundOnlyMoviesOpenTheAudioPreview();
    void picturesStayInTheVideoWindow();
    void largeMovieBoxIsReadInPart();
    void refusedFilesShowNothing();
    void contentNamingOtherFilesIsNotPlayed();
    void containersThePlayerIsGiven();
    void videoFramesPastTheBudgetAreRefused();
    void videoPastTheBudgetIsRefusedBeforeItPlays();
    void cleanupTestCase() { MediaPreviews::CloseAll(); }

private:
    QTemporaryDir m_defaults;
    QTemporaryDir m_files;
};

void MediaPreviewsTest::initTestCase() {
    NSUserDefaults::SetStorageFile(m_defaults.filePath("d.ini"));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
}

void MediaPreviewsTest::pictureWindow() {
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(QStringLiteral("IMG_0001.JPG"));
    preview.ShowPhotoFilePreview(WriteBackupFile(m_files, "p.jpg", MediaBackup::Picture({1024, 768})));
    // Decoded off the interface thread: the call returns before the picture, which then arrives.
    QVERIFY(preview.isDecoding());
    QCOMPARE(preview.Title(), QStringLiteral("IMG_0001.JPG"));
    QTRY_COMPARE_WITH_TIMEOUT(preview.Title(), QStringLiteral("IMG_0001.JPG (1024x768)"), kPictureWait);
    QVERIFY(preview.PhotoView()->isVisible());
    QVERIFY(!preview.Text()->isVisible());
    QVERIFY(!preview.PhotoView()->pixmap().isNull());

    preview.SetTitle(QStringLiteral("junk.jpg"));
    preview.ShowPhotoFilePreview(WriteBackupFile(m_files, "junk.jpg", "not a picture"));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isDecoding(), kPictureWait);
    QCOMPARE(preview.Title(), QStringLiteral("junk.jpg"));
    QVERIFY(!preview.PhotoView()->isVisible());
    QCOMPARE(preview.Text()->text(), QStringLiteral("This file cannot be shown"));

    // A picture asked for while another is on its way takes its place; the first never shows.
    preview.SetTitle(QStringLiteral("first"));
    preview.ShowPhotoFilePreview(WriteBackupFile(m_files, "a.png", MediaBackup::Picture({300, 200}, "PNG")));
    preview.SetTitle(QStringLiteral("second"));
    preview.ShowPhotoFilePreview(WriteBackupFile(m_files, "b.png", MediaBackup::Picture({40, 30}, "PNG")));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isDecoding(), kPictureWait);
    QVERIFY(PictureJobs::WaitForDone(kPictureWait));  // the first decode ended too
    QCoreApplication::processEvents();                // and its picture would have arrived, were it not dropped
    QCOMPARE(preview.Title(), QStringLiteral("second (40x30)"));

    // HEIC pictures are read through libheif, whole and as thumbnails.
    const QByteArray heic = MakeHeic({64, 32});
    if (heic.isEmpty()) QSKIP("libheif has no HEVC encoder here to make a HEIC picture");
    const BackupFilePath path = WriteBackupFile(m_files, "p.heic", heic);
    QVERIFY(PictureDecoder::isHeif(heic.left(16)));
    QCOMPARE(PictureDecoder::Read(path).size(), QSize(64, 32));
    QCOMPARE(PictureDecoder::Thumbnail(path).size(), QSize(109, 55));  // 54.5 rounded
    preview.close();
}

void MediaPreviewsTest::textWindow() {
    TxtPreView& preview = TxtPreView::shareInstance();
    preview.showWindow();
    const QString utf8 = QStringLiteral("第一行 line one\nsecond line ✓ 😀\n");
    const auto encoded = [&utf8](const char* mark, QStringConverter::Encoding encoding) {
        return QByteArray(mark, encoding == QStringConverter::Utf32BE || encoding == QStringConverter::Utf32LE ? 4
                                : encoding == QStringConverter::Utf8                                            ? 3
                                                                                                                : 2) +
               QStringEncoder(encoding)(utf8);
    };
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown;
    } cases[] = {{"UTF-8 whole", utf8.toUtf8(), utf8},
                 {"UTF-8 with its mark", encoded("\xef\xbb\xbf", QStringConverter::Utf8), utf8},
                 {"UTF-16 little-endian with its mark", encoded("\xff\xfe", QStringConverter::Utf16LE), utf8},
                 {"UTF-16 big-endian with its mark", encoded("\xfe\xff", QStringConverter::Utf16BE), utf8},
                 {"UTF-32 little-endian with its mark", encoded("\xff\xfe\x00\x00", QStringConverter::Utf32LE), utf8},
                 {"UTF-32 big-endian with its mark", encoded("\x00\x00\xfe\xff", QStringConverter::Utf32BE), utf8},
                 {"Latin-1", "caf\xe9 cr\xe8me br\xfbl\xe9" "e\n", QStringLiteral("café crème brûlée\n")},
                 {"empty file", {}, {}}};
    for (const auto& c : cases) {
        preview.ShowTxtPreview(WriteBackupFile(m_files, QStringLiteral("t.txt"), c.bytes));
        QVERIFY2(preview.ShowText()->toPlainText() == c.shown, c.what);
    }
    preview.ShowTxtPreview(At(m_files, "missing.txt"));
    QCOMPARE(preview.ShowText()->toPlainText(), QString());
    preview.close();
}

// Of a text file longer than the preview reads, the beginning is shown up to its last whole
// character, with the line that says the rest is not shown; a sparse file of gigabytes costs no
// more than one of a megabyte.
void MediaPreviewsTest::longTextShowsItsBeginning() {
    constexpr qint64 kMax = TxtPreView::kMaxBytes;
    const QByteArray ascii(kMax, 'a');
    const QByteArray threeBytes = QStringLiteral("✓").toUtf8();
    const QByteArray straddling = QByteArray(kMax - 1, 'b') + threeBytes + "tail";  // the cut falls inside the ✓
    const struct {
        const char* what;
        QByteArray bytes;
        qint64 sparseSize;  // > 0: the file is made this long, its end a hole of zeros
        qsizetype shownLength;
        bool cut;
    } cases[] = {
        {"exactly the bound", ascii, 0, kMax, false},
        {"one byte more", ascii + "z", 0, kMax, true},
        {"a character across the bound", straddling, 0, kMax - 1, true},
        {"a text of 3 GiB", "begins with words\n", qint64(3) << 30, kMax, true},
    };
    TxtPreView& preview = TxtPreView::shareInstance();
    preview.showWindow();
    for (const auto& c : cases) {
        const BackupFilePath path = WriteBackupFile(m_files, QStringLiteral("long.txt"), c.bytes);
        if (c.sparseSize > 0) QVERIFY(QFile::resize(m_files.filePath(QStringLiteral("long.txt")), c.sparseSize));
        preview.ShowTxtPreview(path);
        const QString shown = preview.ShowText()->toPlainText();
        QVERIFY2(shown.size() == c.shownLength, qPrintable(QStringLiteral("%1: %2 characters").arg(QLatin1String(c.what)).arg(shown.size())));
        QVERIFY2(shown.startsWith(QString::fromUtf8(c.bytes.left(16))), c.what);
        QVERIFY2(preview.CutNote()->isVisible() == c.cut, c.what);
    }
    QCOMPARE(preview.CutNote()->text(), QStringLiteral("Only the beginning of this file is shown: it is larger than 64 KB"));
    QVERIFY(preview.ShowText()->geometry().bottom() < preview.CutNote()->geometry().top());
    // The line reads at 4.5:1 on the window, light and dark.
    for (const QString& appearance : {Appearance::kAqua, Appearance::kDarkAqua}) {
        Appearance::shared().SetForcedName(appearance);
        preview.ShowTxtPreview(WriteBackupFile(m_files, QStringLiteral("long.txt"), ascii + "z"));
        const QImage window = preview.window()->grab().toImage();
        const QRect note(preview.CutNote()->mapTo(preview.window(), QPoint(0, 0)), preview.CutNote()->size());
        const QColor background = window.pixelColor(note.topLeft());
        const double contrast = PaintedContrast(window, note, background);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(appearance).arg(contrast)));
    }
    Appearance::shared().SetForcedName({});
    QFile::remove(m_files.filePath(QStringLiteral("long.txt")));
    preview.ShowTxtPreview(WriteBackupFile(m_files, QStringLiteral("t.txt"), "short"));
    QVERIFY(!preview.CutNote()->isVisible());
    preview.close();
}

// Of a file longer than the preview shows, the beginning is cut where no character of the
// file's encoding is split: UTF-16 between its two-byte units and never between the halves of a
// character outside the basic plane, UTF-32 between its four-byte units, Latin-1 at any byte.
void MediaPreviewsTest::textCutsOnACharacterOfItsEncoding() {
    constexpr qsizetype kMax = 9;
    const QByteArray face("\x3d\xd8\x00\xde", 4);  // U+1F600 in UTF-16 little-endian: two halves
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown;
        bool cut;
    } cases[] = {
        {"UTF-16 within the bound", QByteArray("\xff\xfe" "a\0b\0c\0", 8), QStringLiteral("abc"), false},
        {"UTF-16 past the bound", QByteArray("\xff\xfe" "a\0b\0c\0d\0", 10), QStringLiteral("abc"), true},
        {"UTF-16 big-endian past the bound", QByteArray("\xfe\xff" "\0a\0b\0c\0d", 10), QStringLiteral("abc"), true},
        {"UTF-16 whose cut falls inside a character", QByteArray("\xff\xfe" "a\0b\0", 6) + face + "e", QStringLiteral("ab"), true},
        {"UTF-32 past the bound", QByteArray("\xff\xfe\0\0" "a\0\0\0b\0\0\0", 12), QStringLiteral("a"), true},
        {"Latin-1 past the bound", QByteArray(10, '\xe9'), QString(9, QChar(0xe9)), true},
        {"UTF-8 past the bound", QByteArray("abcdefgh") + QStringLiteral("✓").toUtf8(), QStringLiteral("abcdefgh"), true},
    };
    for (const auto& c : cases) {
        const TextBeginning::Text text = TextBeginning::Decode(c.bytes.left(kMax + 1), kMax);
        QVERIFY2(text.text == c.shown, qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(c.what), text.text)));
        QVERIFY2(text.cut == c.cut, c.what);
    }
}

void MediaPreviewsTest::videoWindowSizeAndTime() {
    const struct {
        QSize natural, room, window;
    } sizes[] = {{{1920, 1080}, {}, {960, 540}},
                 {{1080, 720}, {}, {1080, 720}},
                 {{1080, 721}, {}, {540, 360}},
                 {{}, {}, {480, 270}},
                 {{1920, 1080}, {1920, 1050}, {960, 540}},
                 {{16000, 16000}, {1920, 1050}, {1050, 1050}},  // a stream far larger than its headers said
                 {{8000, 400}, {1920, 1050}, {1920, 96}}};
    for (const auto& s : sizes) QCOMPARE(VideoPreView::WindowSizeFor(s.natural, s.room), s.window);
    const struct {
        qint64 seconds;
        const char* text;
    } times[] = {{0, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"}};
    for (const auto& t : times) QCOMPARE(XSMediaPlayer::convertTime(t.seconds), QString::fromLatin1(t.text));

    // The control bar: play button first in reading order, the volume last.
    for (const qint64 language : {NSLanguage::kEnglish, qint64(7) /* Arabic */}) {
        NSLanguage::shareInstance().setLanguage(language);
        XSMediaPlayer bar;
        bar.resize(400, 300);
        bar.show();
        const bool rtl = language != NSLanguage::kEnglish;
        QCOMPARE(bar.playButton()->x(), rtl ? 375 : 5);
        QCOMPARE(bar.volumeSlider()->x(), rtl ? 5 : 340);
        QCOMPARE(bar.videoSlider()->width(), rtl ? 210 : 220);
        QVERIFY(!bar.playButton()->isEnabled());  // until the media is buffered
    }
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);

    // A missing file says so in a window of the default size, without a player.
    VideoPreView& missing = VideoPreView::shareInstance();
    missing.showWindow();
    missing.ShowVideoFilePreView(At(m_files, "nothing.mov"));
    QCOMPARE(missing.LoadingText()->text(), QStringLiteral("The file does not exist or cannot be played"));
    QVERIFY(!missing.playView());
    QCOMPARE(missing.ContentSize(), QSize(480, 270));
    VideoPreView::CloseCurrent();
    QVERIFY(!VideoPreView::Current());

    // A damaged movie that is there never reads "does not exist": it cannot be shown.
    VideoPreView& damaged = VideoPreView::shareInstance();
    damaged.showWindow();
    damaged.ShowVideoFilePreView(WriteBackupFile(m_files, "damaged.mov", Movie(64, 48).left(100)));
    QTRY_VERIFY_WITH_TIMEOUT(damaged.LoadingText()->isVisible(), kMediumWait);
    QCOMPARE(damaged.LoadingText()->text(), Localized(QStringLiteral("NotResources")));
    VideoPreView::CloseCurrent();
}

void MediaPreviewsTest::videoPlaysAndCloseStops() {
    const BackupFilePath path = WriteBackupFile(m_files, "m.mov", Movie(320, 240));
    VideoPreView& first = VideoPreView::shareInstance();
    first.showWindow();
    first.ShowVideoFilePreView(path);
    XSMediaPlayer* player = first.playView();
    QVERIFY(player);
    QCOMPARE(player->playState(), int(XSMediaPlayer::kReady));
    QTRY_VERIFY_WITH_TIMEOUT(player->isVisible() || first.LoadingText()->isVisible(), kMediumWait);
    if (!player->isVisible()) QSKIP("no media backend that plays this movie here");
    QTRY_VERIFY_WITH_TIMEOUT(player->playButton()->isEnabled(), kMediumWait);
    player->PlayButtonEvent();
    QCOMPARE(player->playState(), int(XSMediaPlayer::kPlaying));
    QTRY_COMPARE_WITH_TIMEOUT(player->player()->playbackState(), QMediaPlayer::PlayingState, kMediumWait);
    QTRY_COMPARE_WITH_TIMEOUT(first.ContentSize(), QSize(320, 240 + XSMediaPlayer::kBarHeight), kMediumWait);  // the video's own size

    // Opening another video closes this window first, which stops its playback.
    QPointer<HelperPlayer> firstPlayer = player->player();
    QWidget* firstWindow = first.window();
    VideoPreView& second = VideoPreView::shareInstance();
    QVERIFY(!firstPlayer || firstPlayer->playbackState() == QMediaPlayer::StoppedState);
    QVERIFY(!firstWindow->isVisible());
    second.showWindow();
    second.ShowVideoFilePreView(path);
    QTRY_VERIFY_WITH_TIMEOUT(second.playView()->playButton()->isEnabled(), kMediumWait);
    second.playView()->PlayButtonEvent();
    QTRY_COMPARE_WITH_TIMEOUT(second.playView()->player()->playbackState(), QMediaPlayer::PlayingState, kMediumWait);
    QPointer<HelperPlayer> secondPlayer = second.playView()->player();
    second.Window()->PressCloseButton();  // the close button
    QVERIFY(!VideoPreView::Current());
    QVERIFY(!secondPlayer || secondPlayer->playbackState() == QMediaPlayer::StoppedState);
}

namespace {
// Opens `path` in the video preview and plays it to its first frame; the player (null when none
// came).
XSMediaPlayer* PlayToFirstFrame(const BackupFilePath& path) {
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.showWindow();
    preview.ShowVideoFilePreView(path);
    XSMediaPlayer* player = preview.playView();
    if (!player || !QTest::qWaitFor([&] { return player->playButton()->isEnabled(); }, kMediumWait)) return nullptr;
    player->PlayButtonEvent();
    return QTest::qWaitFor([&] { return !player->videoWidget()->Frame().isNull(); }, kMediumWait) ? player : nullptr;
}
}  // namespace

// A helper that played a medium without fault (and was stopped as it played) plays the next once
// it said it ended the first:
// the next shows its own size and frames, nothing of the first. One that does not say so in time,
// or failed, is not lent again.
void MediaPreviewsTest::aHelperThatPlayedPlaysTheNext() {
    const BackupFilePath wide = WriteBackupFile(m_files, "wide.mov", Movie(320, 240));
    const BackupFilePath small = WriteBackupFile(m_files, "small.mov", Movie(160, 120));
    MediaHelperPool::Process().Clear();  // none of the tests before waits
    XSMediaPlayer* first = PlayToFirstFrame(wide);
    if (!first) QSKIP("no media backend that plays this movie here");
    const qint64 helper = first->player()->HelperProcessId();
    QVERIFY(helper > 0);
    first->player()->Stop();  // stopped as it plays, the helper goes on
    QTRY_COMPARE_WITH_TIMEOUT(first->player()->playbackState(), QMediaPlayer::StoppedState, kMediumWait);
    VideoPreView::CloseCurrent();
    QTRY_VERIFY_WITH_TIMEOUT(MediaHelperPool::Process().PlayerEnded(), kEndingWait);

    XSMediaPlayer* second = PlayToFirstFrame(small);
    QVERIFY(second);
    QCOMPARE(second->player()->HelperProcessId(), helper);
    QCOMPARE(second->player()->naturalSize(), QSize(160, 120));
    QCOMPARE(second->videoWidget()->Frame().size(), QSize(160, 120));
    QTRY_COMPARE_WITH_TIMEOUT(VideoPreView::Current()->ContentSize(), QSize(160, 120 + XSMediaPlayer::kBarHeight), kMediumWait);

    // One that does not say it ended its medium is not lent, and is ended past the limit.
    QVERIFY(kill(pid_t(helper), SIGSTOP) == 0);
    VideoPreView::CloseCurrent();
    QVERIFY(!MediaHelperPool::Process().PlayerEnded());
    QTest::qWait(int(MediaHelperPool::kEndingLimit.count()) + 200);
    QVERIFY(!MediaHelperPool::Process().PlayerEnded());
    QVERIFY(kill(pid_t(helper), 0) != 0);  // ended and reaped

    XSMediaPlayer* third = PlayToFirstFrame(wide);
    QVERIFY(third);
    const qint64 crashing = third->player()->HelperProcessId();
    QVERIFY(crashing > 0 && crashing != helper);
    QVERIFY(kill(pid_t(crashing), SIGKILL) == 0);  // it crashes as it plays
    QTRY_VERIFY_WITH_TIMEOUT(VideoPreView::Current()->LoadingText()->isVisible(), kMediumWait);
    VideoPreView::CloseCurrent();
    QVERIFY(!MediaHelperPool::Process().PlayerEnded());
    XSMediaPlayer* fourth = PlayToFirstFrame(wide);
    QVERIFY(fourth);
    QVERIFY(fourth->player()->HelperProcessId() != crashing);
    VideoPreView::CloseCurrent();
}

void MediaPreviewsTest::itemsOpenTheirPreview() {
    MediaBackup backup;
    const auto text = NSFileData::From(*backup.Store("000001.txt", "hello", "2025-05-18"));
    QVERIFY(MediaPreviews::OpenVideoItem(*text));
    QCOMPARE(TxtPreView::shareInstance().ShowText()->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(TxtPreView::shareInstance().Title(), QStringLiteral("000001.txt"));
    const auto other = NSFileData::From(*backup.Store("000001.pdf", "%PDF", "2025-05-18"));
    QVERIFY(!MediaPreviews::OpenVideoItem(*other));  // neither list: nothing opens
    const auto picture = NSFileData::From(*backup.Store("000001.png", MediaBackup::Picture({20, 10}, "PNG"), "2025-05-18"));
    QVERIFY(MediaPreviews::OpenPhotoItem(*picture));
    QTRY_COMPARE_WITH_TIMEOUT(PhotoPreView::shareInstance().Title(), QStringLiteral("000001.png (20x10)"), kPictureWait);
    const auto video = NSFileData::From(*backup.Store("000001.mov", Movie(64, 48), "2025-05-18"));
    QVERIFY(MediaPreviews::OpenVideoItem(*video));
    QVERIFY(VideoPreView::Current());
    QCOMPARE(VideoPreView::Current()->Title(), QStringLiteral("000001.mov"));
    VideoPreView::CloseCurrent();

    // A second click on a video's image within 2 s opens nothing more.
    NSRecoryVideoView view;
    view.StartUpdateUI();
    view.AddRecoryFile(Files({backup.Store("000002.mov", Movie(64, 48), "2025-05-18")}));
    const NSFileData* file = view.Model()->AllFiles().front().get();
    view.OpenItem(0, file);
    VideoPreView* opened = VideoPreView::Current();
    QVERIFY(opened);
    view.OpenItem(0, file);
    QCOMPARE(VideoPreView::Current(), opened);

    // A change of language closes the open previews; the video stops.
    QPointer<HelperPlayer> player = opened->playView()->player();
    MediaPreviews::CloseWindows();
    QVERIFY(!VideoPreView::Current());
    QVERIFY(!player || player->playbackState() == QMediaPlayer::StoppedState);
    QVERIFY(!PhotoPreView::shareInstance().window()->isVisible());
    QVERIFY(!TxtPreView::shareInstance().window()->isVisible());
}

// Whether a movie holds pictures, from its track headers; what has no movie box cannot tell.
void MediaPreviewsTest::movieTracksFromTheBoxes() {
    using K = MovieTracks::Kind;
    const QByteArray sound = SoundOnlyMovie("mp42");
    QByteArray noTracks = QByteArray::fromHex("00000010") + "ftypisom" + QByteArray(4, '\0');
    noTracks += QByteArray::fromHex("00000008") + "moov";
    QByteArray largeSize = sound;  // the movie's boxes behind a free box of 64-bit size
    largeSize.prepend(QByteArray::fromHex("00000001") + "free" + QByteArray::fromHex("0000000000000018") + QByteArray(8, '\0'));
    const struct {
        const char* what;
        QByteArray bytes;
        K kind;
    } cases[] = {
        {"video", Movie(64, 48), K::Picture},
        {"sound only, mp4", sound, K::NoPicture},
        {"sound only, QuickTime", SoundOnlyMovie("qt  "), K::NoPicture},
        {"sound only, 3GP", SoundOnlyMovie("3gp4"), K::NoPicture},
        {"sound only behind a 64-bit box", largeSize, K::NoPicture},
        {"rule 3: a movie box without tracks", noTracks, K::Unknown},
        {"rule 4: a track whose handler box is short", ShortHandler(Movie(64, 48)), K::Unknown},
        {"rule 4: a track whose media box reaches past it", MediaPastItsTrack(Movie(64, 48)), K::Unknown},
        {"rule 4: a sound track whose handler box is short", ShortHandler(sound), K::Unknown},
        {"rule 1: the movie box cut short", sound.left(sound.indexOf("moov") + 40), K::Unknown},
        {"rule 2: tracks past 256 top-level boxes", BehindManyBoxes(sound, 300), K::Unknown},
        {"a WAV file", Bytes(EncodeWav(MakeTune(8000, 0.1), 8000)), K::Unknown},
        {"text", "not a movie at all", K::Unknown},
        {"empty", {}, K::Unknown},
    };
    for (const auto& c : cases) {
        QVERIFY2(MovieTracks::OfFile(WriteBackupFile(m_files, QStringLiteral("tracks"), c.bytes)) == c.kind, c.what);
    }
}

// A medium without pictures, whatever its video name, opens the audio preview titled with its
// name and plays there: told by its tracks (mp4, mov, 3gp), by the player once the video window
// has loaded it (a track whose handler type cannot be read), or by a sound container's header (a
// WAV file named as an AVI).
void MediaPreviewsTest::soundOnlyMoviesOpenTheAudioPreview() {
    MediaBackup backup;
    const struct {
        const char* name;
        QByteArray bytes;
    } sounds[] = {
        {"000001.mp4", SoundOnlyMovie("mp42")},
        {"000002.mov", SoundOnlyMovie("qt  ")},
        {"000003.3gp", SoundOnlyMovie("3gp4")},
        {"000004.m4v", ShortHandler(SoundOnlyMovie("M4V "))},
        {"000005.avi", Bytes(EncodeWav(MakeTune(8000, 1.0), 8000))},
    };
    for (const auto& c : sounds) {
        const auto file = NSFileData::From(*backup.Store(c.name, c.bytes, "2025-05-18"));
        QVERIFY(MediaPreviews::OpenVideoItem(*file));
        QTRY_VERIFY2_WITH_TIMEOUT(AudioPreView::HasShareInstance() && AudioPreView::shareInstance().Title() == c.name,
                                  c.name, kMediumWait);
        QVERIFY2(!VideoPreView::Current(), c.name);
        AudioPreView& preview = AudioPreView::shareInstance();
        QVERIFY(preview.Window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isLoading(), kMediumWait);
        QVERIFY2(!preview.isMessageShown(), qPrintable(QString::fromLatin1(c.name) + u' ' + preview.MessageText()));
        QCOMPARE(preview.TimerEndText(), QStringLiteral("00:00:01"));
    }
}

// A video opens the video window: an AVI file (a RIFF file, but no WAV), and a movie whose
// picture track's header cannot be read, which the player then looks at as at any other movie.
// The AVI shows its picture at its own size.
void MediaPreviewsTest::picturesStayInTheVideoWindow() {
    MediaBackup backup;
    const struct {
        const char* name;
        QByteArray bytes;
        bool plays;  // the player shows its picture
    } videos[] = {
        {"000001.avi", Avi(64, 48), true},
        {"000002.mp4", ShortHandler(Movie(64, 48)), false},
        {"000003.mov", MediaPastItsTrack(Movie(64, 48)), false},
    };
    for (const auto& c : videos) {
        AudioPreView::ResetShareInstance();
        const auto file = NSFileData::From(*backup.Store(c.name, c.bytes, "2025-05-18"));
        QVERIFY(MediaPreviews::OpenVideoItem(*file));
        VideoPreView* shown = VideoPreView::Current();
        QVERIFY2(shown, c.name);
        QCOMPARE(shown->Title(), QString::fromLatin1(c.name));
        QVERIFY2(!AudioPreView::HasShareInstance(), c.name);
        if (c.plays) {
            QTRY_VERIFY_WITH_TIMEOUT(shown->playView()->isVisible() || shown->LoadingText()->isVisible(), kMediumWait);
            QVERIFY2(shown->playView()->isVisible(), qPrintable(shown->LoadingText()->text()));
            QTRY_COMPARE_WITH_TIMEOUT(shown->ContentSize(), QSize(64, 48 + XSMediaPlayer::kBarHeight), kMediumWait);
        }
        VideoPreView::CloseCurrent();
    }
}

// A movie box far larger than any real one (80 MiB: its track boxes, then a free box) is looked
// into a few boxes at a time: a picture track among the first tracks is found, tracks past the
// bound are not read (Unknown: the player tells), and what is read stays small whatever the size.
void MediaPreviewsTest::largeMovieBoxIsReadInPart() {
    using K = MovieTracks::Kind;
    constexpr size_t kBound = MovieTracks::kMaxTracks;
    const auto tracks = [](size_t sound, const char* last = nullptr) {
        QByteArray all = Track("soun").repeated(qsizetype(sound));
        return last ? all + Track(last) : all;
    };
    const struct {
        const char* what;
        QByteArray tracks;
        K kind;
        size_t read;  // track boxes looked into
    } cases[] = {
        {"a picture track first", Track("vide") + tracks(20000), K::Picture, 1},
        {"many sound tracks", tracks(20000), K::Unknown, kBound},
        {"a picture track past those looked into", tracks(kBound, "vide"), K::Unknown, kBound},
        {"as many sound tracks as are looked into", tracks(kBound), K::NoPicture, kBound},
    };
    constexpr qint64 kMovieBox = qint64(80) << 20;
    for (const auto& c : cases) {
        QFile movie(m_files.filePath(QStringLiteral("large.mp4")));
        QVERIFY(movie.open(QIODevice::WriteOnly | QIODevice::Truncate));
        movie.write(BoxOf("ftyp", "isom" + QByteArray(4, '\0') + "isommp42"));
        const qint64 moovAt = movie.pos();
        QByteArray head(4, '\0');
        qToBigEndian<quint32>(quint32(kMovieBox), head.data());
        movie.write(head + "moov" + c.tracks);
        const qint64 freeSize = moovAt + kMovieBox - movie.pos();
        qToBigEndian<quint32>(quint32(freeSize), head.data());
        movie.write(head + "free");
        QVERIFY(movie.resize(moovAt + kMovieBox));  // the free box's body: a hole in the file
        movie.close();
        const MovieTracks::Reading reading = MovieTracks::Read(At(m_files, QStringLiteral("large.mp4")));
        QVERIFY2(reading.kind == c.kind, c.what);
        QVERIFY2(reading.tracks == c.read, c.what);
        const QString read = QStringLiteral("%1: %2 bytes read").arg(QLatin1String(c.what)).arg(reading.bytes);
        QVERIFY2(reading.bytes < 16 * 1024, qPrintable(read));
    }
    QFile::remove(m_files.filePath(QStringLiteral("large.mp4")));
}

// A file of the backup that is a named pipe, or a link out of the backup folder, is shown by no
// preview and never holds up the interface: the picture, text, video and audio previews say
// there is nothing to show, and the video is not handed to the audio preview.
void MediaPreviewsTest::refusedFilesShowNothing() {
    QTemporaryDir backup, outside;
    const BackupFilePath picture = WriteBackupFile(outside, QStringLiteral("secret.jpg"), MediaBackup::Picture({32, 32}));
    QVERIFY(QFile::link(BackupFileDevice::PathText(picture), backup.filePath(QStringLiteral("link"))));
    PipeWatchdog watchdog;
    QVERIFY(watchdog.Make(QFile::encodeName(backup.filePath(QStringLiteral("pipe"))).toStdString()));
    for (const QString& name : {QStringLiteral("link"), QStringLiteral("pipe")}) {
        const BackupFilePath file = At(backup, name);
        PhotoPreView& photo = PhotoPreView::shareInstance();
        photo.showWindow();
        photo.SetTitle(name);
        photo.ShowPhotoFilePreview(file);
        QCOMPARE(photo.Text()->text(), Localized(QStringLiteral("NotResources")));
        QCOMPARE(photo.Title(), name);
        TxtPreView& text = TxtPreView::shareInstance();
        text.showWindow();
        text.ShowTxtPreview(file);
        QCOMPARE(text.ShowText()->toPlainText(), QString());
        AudioPreView::ResetShareInstance();
        MediaPreviews::OpenVideoFile(file, name);
        QVERIFY(VideoPreView::Current());
        QCOMPARE(VideoPreView::Current()->LoadingText()->text(), Localized(QStringLiteral("FileIsNoExists")));
        QVERIFY(!AudioPreView::HasShareInstance());
        VideoPreView::CloseCurrent();
        MediaPreviews::OpenAudioFile(file, name);
        QVERIFY(AudioPreView::shareInstance().isMessageShown());
        QCOMPARE(AudioPreView::shareInstance().MessageText(), Localized(QStringLiteral("FileIsNoExists")));
    }
    MediaPreviews::CloseWindows();
    QVERIFY2(!watchdog.Finish(), "a preview waited on the named pipe");
}

// A video or a voice memo whose bytes name other files (a playlist of a movie or a sound outside
// the backup, or of a named pipe there, a list to join, a manifest, a movie whose data lies in
// another file) is given to no player: the video window says it cannot be shown, the audio
// preview that it cannot be played, nothing outside is opened and nothing waits on the pipe.
void MediaPreviewsTest::contentNamingOtherFilesIsNotPlayed() {
    QTemporaryDir backup, outside;
    const QString movie = BackupFileDevice::PathText(WriteBackupFile(outside, QStringLiteral("movie.mov"), Movie(64, 48)));
    const QString sound = BackupFileDevice::PathText(WriteBackupFile(outside, QStringLiteral("tune.wav"), Bytes(EncodeWav(MakeTune(8000, 1.0), 8000))));
    PipeWatchdog watchdog;
    const QString pipe = outside.filePath(QStringLiteral("pipe.mov"));
    QVERIFY(watchdog.Make(QFile::encodeName(pipe).toStdString()));
    OpenWatch opened(QFile::encodeName(outside.path()).toStdString());
    QVERIFY(opened.Watching());
    const struct {
        const char* what;
        QByteArray bytes;
        bool video, memo;  // tried as a video, as a voice memo
    } cases[] = {
        {"a playlist of a movie outside", Playlist(movie), true, false},
        {"a playlist of a sound outside", Playlist(sound), false, true},
        {"a playlist of a named pipe", Playlist(pipe), true, true},
        {"a playlist behind a tag", QByteArray("ID3\x03\0\0\0\0\0\0", 10) + Playlist(sound), true, true},
        {"a list to join", "ffconcat version 1.0\nfile '" + QFile::encodeName(movie) + "'\n", true, true},
        {"a manifest", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                       "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><BaseURL>" + QFile::encodeName(movie) +
                       "</BaseURL></MPD>\n", true, true},
        {"a movie whose data lies elsewhere", DataElsewhere(Movie(64, 48)), true, false},
        {"a sound movie whose data lies elsewhere", DataElsewhere(SoundOnlyMovie("M4A ")), false, true},
        {"a movie box past the boxes looked at", BehindManyBoxes(SoundOnlyMovie("M4A "), 300), true, true},
    };
    for (const auto& c : cases) {
        const BackupFilePath file = WriteBackupFile(backup, QStringLiteral("media"), c.bytes);
        if (c.video) {
            VideoPreView& video = VideoPreView::shareInstance();
            video.showWindow();
            video.ShowVideoFilePreView(file);
            QTRY_VERIFY2_WITH_TIMEOUT(video.LoadingText()->isVisible() || (video.playView() && video.playView()->isVisible()),
                                      c.what, kMediumWait);
            QVERIFY2(video.LoadingText()->isVisible(), c.what);
            QCOMPARE(video.LoadingText()->text(), Localized(QStringLiteral("NotResources")));
            VideoPreView::CloseCurrent();
        }
        if (c.memo) {
            MediaPreviews::OpenAudioFile(file, QString::fromLatin1(c.what), false);
            AudioPreView& memo = AudioPreView::shareInstance();
            QTRY_VERIFY_WITH_TIMEOUT(!memo.isLoading(), kMediumWait);
            QVERIFY2(memo.isMessageShown(), c.what);
            QCOMPARE(memo.MessageText(), Localized(QStringLiteral("AudioCannotPlay")));
            AudioPreView::ResetShareInstance();
        }
        const std::vector<std::string> names = opened.Opened();
        QVERIFY2(names.empty(), qPrintable(QStringLiteral("%1: opened %2").arg(QLatin1String(c.what), QString::fromStdString(names.empty() ? "" : names.front()))));
    }
    QVERIFY2(!watchdog.Finish(), "a player waited on the named pipe");
}

// Which first bytes a player is given: the movie family (its first box small, its data in the
// file), AVI, Matroska and the sound containers of the audio preview, an MPEG audio tag only with
// a frame or padding after it; not AMR (the preview decodes it itself), text or nothing.
void MediaPreviewsTest::containersThePlayerIsGiven() {
    const QByteArray sound = SoundOnlyMovie("M4A ");
    QByteArray largeFirstBox = sound;  // the ftyp box grown past 4 KiB by brands
    largeFirstBox.insert(qFromBigEndian<quint32>(sound.constData()), QByteArray("M4A ").repeated(1100));
    qToBigEndian<quint32>(qFromBigEndian<quint32>(sound.constData()) + 4400, largeFirstBox.data());
    const QByteArray tag = QByteArray("ID3\x03\0\0\0\0\x01\x00", 10) + QByteArray(128, 'x');  // 128 bytes after its head
    const QByteArray frame = QByteArray::fromHex("FFFB9064") + QByteArray(400, '\0');
    const struct {
        const char* what;
        QByteArray bytes;
        bool given;
    } cases[] = {
        {"a movie", Movie(64, 48), true},
        {"a sound movie", sound, true},
        {"rule 2: a first box over 4 KiB", largeFirstBox, false},
        {"AVI", Avi(64, 48), true},
        {"WAV", Bytes(EncodeWav(MakeTune(8000, 0.1), 8000)), true},
        {"Matroska", Matroska({64, 48}), true},
        {"rule 4: Matroska whose tracks cannot be read", QByteArray::fromHex("1A45DFA3") + QByteArray(28, '\0'), false},
        {"Ogg", "OggS" + QByteArray(60, '\0'), true},
        {"MPEG audio", frame, true},
        {"rule 3: a tag, then a frame", tag + frame, true},
        {"rule 3: a tag, then padding", tag + QByteArray(64, '\0') + frame, true},
        {"rule 3: a tag, then text", tag + "#EXTM3U\n", false},
        {"rule 3: a tag longer than the file", tag.left(100), false},
        {"rule 1: AMR", "#!AMR\n" + QByteArray(64, '\0'), false},
        {"rule 1: text", "hello, this is no medium", false},
        {"rule 1: empty", {}, false},
    };
    for (const auto& c : cases) {
        WriteBackupFile(m_files, QStringLiteral("container"), c.bytes);
        RawFile file;
        QVERIFY(file.Open(QFile::encodeName(m_files.filePath(QStringLiteral("container"))).toStdString()));
        QVERIFY2((MediaContainer::Check(file) == MediaContainer::Verdict::Given) == c.given, c.what);
    }
}

// Rule 4 of the media check: every frame size a video's headers declare must be within the
// picture budget (PictureReader: 16384 a side, 2^26 pixels): a movie's track header and sample
// description, an AVI's main header and stream format (rows top-down too), a Matroska file's
// track entries wherever its seek head places them; headers that cannot be read are refused too.
void MediaPreviewsTest::videoFramesPastTheBudgetAreRefused() {
    using V = MediaContainer::Verdict;
    const QSize huge(16000, 16000);
    const QByteArray avi = Avi(64, 48);
    // RIFF (28 bytes) "AVI ", LIST (16 bytes) "movi": an empty frame chunk and 4 bytes more.
    const QByteArray riffWithoutHeaders = "RIFF" + QByteArray::fromHex("1c000000") + "AVI " + "LIST" +
                                          QByteArray::fromHex("10000000") + "movi" + "00dc" + QByteArray(8, '\0');
    const QByteArray matroska = Matroska({64, 48});
    const struct {
        const char* what;
        QByteArray bytes;
        V verdict;
    } cases[] = {
        {"a movie of 64 x 48", Movie(64, 48), V::Given},
        {"a movie at the budget, 16384 x 4096", MovieDeclaring({16384, 4096}), V::Given},
        {"a movie declaring 16000 x 16000", MovieDeclaring(huge), V::FramesTooLarge},
        {"rule 7: the sample description alone", WithTrackHeaderSize(MovieDeclaring(huge), {64, 48}), V::FramesTooLarge},
        {"rule 7: the track header alone", WithTrackHeaderSize(Movie(64, 48), huge), V::FramesTooLarge},
        {"rule 7: a side past 16384", MovieDeclaring({16385, 64}), V::FramesTooLarge},
        {"an AVI of 64 x 48", avi, V::Given},
        {"an AVI of a progressive frame of 16000 x 16000", AviOfProgressiveFrame(huge), V::FramesTooLarge},
        {"rule A3: the main header alone", WithChunkSize(avi, "avih", 32, 16000, 16000), V::FramesTooLarge},
        {"rule A3: the stream format alone", WithChunkSize(avi, "strf", 4, 16000, 16000), V::FramesTooLarge},
        {"rule A3: rows running top-down", WithChunkSize(avi, "strf", 4, 16000, -16000), V::FramesTooLarge},
        {"rule A3: a main header of no size", WithChunkSize(avi, "avih", 32, 0, 0), V::Given},
        {"rule A2: no header list", riffWithoutHeaders, V::NotContained},
        {"rule A1: the header list cut short", avi.left(avi.indexOf("strf")), V::NotContained},
        {"a Matroska file of 64 x 48", matroska, V::Given},
        {"a Matroska file declaring 16000 x 16000", Matroska(huge), V::FramesTooLarge},
        {"rule M2: tracks after the cluster, placed by the seek head", Matroska(huge, TracksAt::AfterClusterSought), V::FramesTooLarge},
        {"rule M2: tracks after the cluster, not sought", Matroska(huge, TracksAt::AfterClusterUnsought), V::NotContained},
        {"rule M1: a Matroska file cut short", matroska.left(matroska.indexOf("V_MJPEG")), V::NotContained},
    };
    for (const auto& c : cases) {
        WriteBackupFile(m_files, QStringLiteral("video"), c.bytes);
        RawFile file;
        QVERIFY(file.Open(QFile::encodeName(m_files.filePath(QStringLiteral("video"))).toStdString()));
        const V verdict = MediaContainer::Check(file);
        QVERIFY2(verdict == c.verdict, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what)).arg(int(verdict))));
    }
}

// A video whose frames are past the budget, opened as a user opens it, is never given to a
// player: the window says it cannot be shown at once, and no player starts.
void MediaPreviewsTest::videoPastTheBudgetIsRefusedBeforeItPlays() {
    const QSize huge(16000, 16000);
    const struct {
        const char* name;
        QByteArray bytes;
    } videos[] = {
        {"huge.avi", AviOfProgressiveFrame(huge)},
        {"huge.mov", MovieDeclaring(huge)},
        {"huge.mkv", Matroska(huge)},
    };
    for (const auto& c : videos) {
        MediaPreviews::OpenVideoFile(WriteBackupFile(m_files, QString::fromLatin1(c.name), c.bytes), QString::fromLatin1(c.name));
        VideoPreView* shown = VideoPreView::Current();
        QVERIFY2(shown, c.name);
        QVERIFY2(!shown->playView(), c.name);
        QVERIFY2(shown->LoadingText()->isVisible(), c.name);
        QCOMPARE(shown->LoadingText()->text(), Localized(QStringLiteral("NotResources")));
        VideoPreView::CloseCurrent();
    }
}

RECORY_QTEST_MAIN(MediaPreviewsTest)
#include "MediaPreviews_test.moc"
