// video_first_frame_bench: the time from a click on a video to its first frame on screen. Each
// run, on the videos page, opens the video preview on a Photo-JPEG movie (the sample video's
// format) and presses play as soon as the player allows it, timing from the click to the first
// frame the view is handed; the preview is closed between runs, and a second passes before each
// click (not timed). The first run of the process is told apart (nothing of the player is loaded
// yet); the rest are summed up by their median. Runs on the offscreen platform.
//   video_first_frame_bench [runs] [width]x[height]      (default 20 runs of 640x480; with
//   BENCH_STEPS set in the environment it tells when each click could press play)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BackupFileDevice.h"
#include "BenchApp.h"
#include "JpegWriter.h"
#include "NSLanguage.h"
#include "NSRecoryVideoView.h"
#include "NSUserDefaults.h"
#include "QuickTimeWriter.h"
#include "RgbImage.h"
#include "VideoPreView.h"
#include "XSMediaPlayer.h"

namespace {

// A movie of two seconds at ten frames a second, each frame a gradient.
QByteArray Movie(int width, int height) {
    std::vector<std::string> frames;
    for (int i = 0; i < 20; ++i) {
        RgbImage frame(width, height);
        frame.VerticalGradient({uint8_t(i * 12), 40, 200}, {250, uint8_t(i * 12), 10});
        frames.push_back(EncodeJpeg(frame));
    }
    const std::string movie = EncodeJpegMovie(frames, width, height, 10);
    return QByteArray(movie.data(), qsizetype(movie.size()));
}

// Runs the event loop until `done` holds or `limitMs` passed; whether it held.
template <typename Done>
bool RunUntil(Done done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One click: milliseconds to the first frame; negative when none came.
double Click(const BackupFilePath& file) {
    QElapsedTimer clock;
    clock.start();
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.showWindow();
    preview.ShowVideoFilePreView(file);
    XSMediaPlayer* player = preview.playView();
    bool pressed = false;
    const bool shown = RunUntil(
        [&] {
            if (!pressed && player->playButton()->isEnabled()) {
                player->PlayButtonEvent();
                pressed = true;
                if (getenv("BENCH_STEPS")) std::printf("  ready to play: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
            }
            return !player->videoWidget()->Frame().isNull();
        },
        20000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    VideoPreView::CloseCurrent();
    // The closed window goes as in the program's event loop (which runs no deferred deletion
    // here, outside exec).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return shown ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchApp app(argc, argv);
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    int width = 640, height = 480;
    if (argc > 2) std::sscanf(argv[2], "%dx%d", &width, &height);

    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("clip.mov")));
    if (!out.open(QIODevice::WriteOnly) || out.write(Movie(width, height)) < 0) return 1;
    out.close();
    const BackupFilePath file = BackupFileDevice::FromText(out.fileName(), dir.path());

    // The videos page the clicks are made on.
    NSRecoryVideoView page;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        RunUntil([] { return false; }, 1000);  // a user's pause before the next click, not timed
        const double ms = Click(file);
        if (ms < 0) {
            std::printf("run %d: no frame within 20 s\n", i + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::printf("first click to first frame: %.1f ms\n", times.front());
    if (times.size() > 1) {
        std::vector<double> rest(times.begin() + 1, times.end());
        std::sort(rest.begin(), rest.end());
        std::printf("later clicks (%zu): median %.1f ms, min %.1f ms, max %.1f ms\n", rest.size(), rest[rest.size() / 2], rest.front(),
                    rest.back());
    }
    return 0;
}
