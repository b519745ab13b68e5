// Screenshot pages of the media views and the preview windows, fed by a scan of the sample
// backup (written once into a temporary folder and scanned) or of the named backup: the photos,
// videos, voice memos and message attachments (both tabs), some files and a day ticked; the
// picture, video and voice memo previews of the scan's first photo, video and voice memo; and the
// text, video and audio previews of sample files (a text, an AVI video and AMR voice), the text
// one of the named backup's first text attachment.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <opencore-amrnb/interf_enc.h>

#include "AudioPreView.h"
#include "AviWriter.h"
#include "BackupFileDevice.h"
#include "ChatPreviews.h"
#include "FixedColorView.h"
#include "JpegWriter.h"
#include "MediaCellDelegate.h"
#include "MediaPreviews.h"
#include "NSRecoryAttachmentView.h"
#include "NSRecoryMusicView.h"
#include "NSRecoryPhotoView.h"
#include "NSRecoryVideoView.h"
#include "PhotoPreView.h"
#include "SampleDocuments.h"
#include "SamplePictures.h"
#include "SampleScan.h"
#include "ScreenshotRegistry.h"
#include "TxtPreView.h"
#include "VideoPreView.h"

namespace {
constexpr QSize kSize(900, 560);

template <class View, class... Args>
std::unique_ptr<QWidget> Host(View*& made, const RecoryResults& results, Args... args) {
    auto page = std::make_unique<NSWhiteAquaDark>();
    page->resize(kSize);
    made = new View(args..., page.get());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(made->view());
    made->StartUpdateUI();
    made->AddRecoryFile(results);
    made->RefreshNow();
    made->UpdateLanguage();
    return page;
}

// The page once the thumbnails on screen have arrived (each decoded, or failed, within its
// helper's limits).
std::unique_ptr<QWidget> WithThumbnails(std::unique_ptr<QWidget> page, NSRecoryMediaView* view) {
    page->show();
    Settle();
    page->grab();  // a paint: the grid asks for the thumbnails on screen
    RunUntil([&] { return view->Thumbnails()->Pending() == 0; });
    return page;
}

const NSFileData* First(NSRecoryMediaView* view, int tab = 0) {
    const FileDataList files = view->Model(tab)->AllFiles();
    return files.empty() ? nullptr : files.front().get();
}

const ScreenshotPage kPhotos("results.photos", kSize, [] {
    NSRecoryPhotoView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().Photos());
    if (view->Model()->DayCount() > 0) view->TickDay(0, view->Model()->DayKey(0), true);
    if (view->Model()->DayCount() > 2) view->TickFile(0, view->Model()->DayFiles(2).front().get(), true);
    return WithThumbnails(std::move(page), view);
});

const ScreenshotPage kVideos("results.videos", kSize, [] {
    NSRecoryVideoView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().Videos());
    view->TickFile(0, First(view), true);
    return page;
});

const ScreenshotPage kMusic("results.voicememos", kSize, [] {
    NSRecoryMusicView* view = nullptr;
    return Host(view, SampleScan::Shared().Music());
});

const ScreenshotPage kAttachments("results.attachments", kSize, [] {
    NSRecoryAttachmentView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().SmsAttachments(), qint64(2));
    view->TickFile(0, First(view), true);
    return WithThumbnails(std::move(page), view);
});

const ScreenshotPage kAttachmentsOther("results.attachments-other", kSize, [] {
    NSRecoryAttachmentView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().SmsAttachments(), qint64(2));
    view->SelectTabViewEvent(1);
    if (view->Model(1)->DayCount() > 0) view->TickDay(1, view->Model(1)->DayKey(0), true);
    return page;
});

// A picture of a preview window as the page (the window itself stays with its controller).
std::unique_ptr<QWidget> PreviewPage(PreviewWindow& preview) {
    static const bool closedAtExit = (qAddPostRoutine(MediaPreviews::CloseAll), true);
    (void)closedAtExit;
    preview.showWindow();
    Settle();
    auto page = std::make_unique<QLabel>();
    page->setPixmap(preview.window()->grab());
    page->setFixedSize(preview.window()->size());
    return page;
}

// The stored file of the record; none without a record.
BackupFilePath StoredFileOf(const NSFileData* file) {
    return file ? file->StoredFile().value_or(BackupFilePath()) : BackupFilePath();
}

const ScreenshotPage kPhotoPreview("preview.photo", {640, 508}, [] {
    NSRecoryPhotoView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().Photos());
    const NSFileData* file = First(view);
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.SetTitle(file ? file->Name() : QString());
    preview.ShowPhotoFilePreview(StoredFileOf(file));
    RunUntil([&] { return !preview.isDecoding(); });
    return PreviewPage(preview);
});

// The first text file of the named backup's message attachments; null without one.
const NSFileData* FirstTextAttachment(NSRecoryMediaView* view) {
    for (int tab = 0; tab < view->TabCount(); ++tab)
        for (const auto& file : view->Model(tab)->AllFiles())
            if (MediaCellDelegate::isTextSuffix(file->Suffix)) return file.get();
    return nullptr;
}

const ScreenshotPage kTextPreview("preview.text", {600, 468}, [] {
    TxtPreView& preview = TxtPreView::shareInstance();
    if (SampleScan::OfGivenBackup()) {
        NSRecoryAttachmentView* view = nullptr;
        const std::unique_ptr<QWidget> host = Host(view, SampleScan::Shared().SmsAttachments(), qint64(2));
        const NSFileData* file = FirstTextAttachment(view);
        preview.SetTitle(file ? file->Name() : QString());
        preview.ShowTxtPreview(StoredFileOf(file));
        return PreviewPage(preview);
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("Shopping list\n- bread\n- milk\n- 苹果 (apples)\n- قهوة (coffee)\n\nMeet Anna at 9:30 at the north exit.\n");
    f.close();
    preview.SetTitle(QStringLiteral("000001.txt"));
    preview.ShowTxtPreview(BackupFileDevice::FromText(path, dir.path()));
    return PreviewPage(preview);
});

// The video window once its video has loaded (it then has the video's size) and played a second
// (or to its end when shorter), paused on a frame; the window's message when it cannot be played.
std::unique_ptr<QWidget> PlayedVideoPage(VideoPreView& preview) {
    preview.showWindow();
    const auto failed = [&] { return !preview.playView() || preview.LoadingText()->isVisible(); };
    RunUntil([&] { return failed() || preview.playView()->playButton()->isEnabled(); });
    if (!failed()) {
        XSMediaPlayer* view = preview.playView();
        view->PlayButtonEvent();
        RunUntil([&] {
            return failed() || (!view->videoWidget()->Frame().isNull() &&
                                (view->player()->position() >= 1000 || view->playState() != XSMediaPlayer::kPlaying));
        });
        if (!failed() && view->playState() == XSMediaPlayer::kPlaying) view->PlayButtonEvent();  // paused on a frame
    }
    return PreviewPage(preview);
}

const ScreenshotPage kVideoPreview("preview.video", {320, 298}, [] {
    NSRecoryVideoView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().Videos());
    const NSFileData* file = First(view);
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.SetTitle(file ? file->Name() : QString());
    preview.ShowVideoFilePreView(StoredFileOf(file));
    return PlayedVideoPage(preview);
});

// An AVI video (Motion-JPEG frames of a sunset) as a click on a video opens it: by its content.
const ScreenshotPage kAviPreview("preview.video-avi", {320, 298}, [] {
    static QTemporaryDir dir;
    std::vector<std::string> frames;
    for (int step = 0; step < 12; ++step) frames.push_back(EncodeJpeg(PaintScene(SampleScene::Sunset, 320, 240, step)));
    const QString path = dir.filePath(QStringLiteral("0123456789abcdef"));
    QFile f(path);
    const std::string avi = EncodeJpegAvi(frames, 320, 240, 2);
    if (f.open(QIODevice::WriteOnly)) f.write(avi.data(), qint64(avi.size()));
    f.close();
    MediaPreviews::OpenVideoFile(BackupFileDevice::FromText(path, dir.path()), QStringLiteral("000012.avi"));
    VideoPreView* preview = VideoPreView::Current();
    if (!preview) return PreviewPage(AudioPreView::shareInstance());  // shows where it went instead
    return PlayedVideoPage(*preview);
});

const ScreenshotPage kVideoMissing("preview.video-missing", {480, 298}, [] {
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.SetTitle(QStringLiteral("000009.mov"));
    preview.ShowVideoFilePreView(BackupFilePath());
    return PreviewPage(preview);
});

// A four-second tune as AMR voice (what WeChat keeps when it is not SILK).
QByteArray SampleAmrVoice() {
    QByteArray voice("#!AMR\n");
    const std::vector<int16_t> tune = MakeTune(8000, 4.0);
    void* encoder = Encoder_Interface_init(0);
    unsigned char frame[64];
    for (size_t at = 0; at + 160 <= tune.size(); at += 160) {
        const int n = Encoder_Interface_Encode(encoder, MR122, tune.data() + at, frame, 0);
        voice.append(reinterpret_cast<const char*>(frame), n);
    }
    Encoder_Interface_exit(encoder);
    return voice;
}

const ScreenshotPage kAudioPreview("preview.audio", {570, 158}, [] {
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.SetTitle(ChatPreviews::VoiceTitle(QStringLiteral("2025-05-25 16:00:00")));  // as a chat's voice opens it
    preview.ShowAmrFilePreview(SampleAmrVoice());
    RunUntil([&] { return !preview.isLoading(); });  // decoded on the driver's worker
    return PreviewPage(preview);
});

// The sample's voice memo (sound in an M4A container) as its play button opens it, once loaded.
const ScreenshotPage kAudioMemo("preview.audio-memo", {570, 158}, [] {
    NSRecoryMusicView* view = nullptr;
    auto page = Host(view, SampleScan::Shared().Music());
    if (const NSFileData* file = First(view)) MediaPreviews::OpenAudio(*file);
    AudioPreView& preview = AudioPreView::shareInstance();
    RunUntil([&] { return !preview.isLoading(); });  // played by a helper
    return PreviewPage(preview);
});

const ScreenshotPage kAudioMissing("preview.audio-missing", {570, 158}, [] {
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.SetTitle(ChatPreviews::VoiceTitle(QStringLiteral("2025-05-25 16:00:00")));
    preview.ShowAudioPreview(BackupFilePath());
    return PreviewPage(preview);
});

}  // namespace
