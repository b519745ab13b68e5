// amr_voice_bench: the audio preview given a damaged WeChat voice file: headerless AMR made of
// one-byte "no data" frames (0x7C, 20 ms of sound each), as large as a voice file may be. Prints
// the time the interface thread spends in the click (ShowAudioPreview), the time until the window
// shows its answer, what it shows, and the peak memory of the process.
//   amr_voice_bench [bytes]      (default 4 MiB less 64 bytes; runs on the offscreen platform)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "AudioPreView.h"
#include "BackupFileDevice.h"
#include "BenchMeasure.h"
#include "NSLanguage.h"
#include "NSUserDefaults.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? std::atoll(argv[1]) : (qint64(4) << 20) - 64;
    QTemporaryDir dir;
    NSUserDefaults::SetStorageFile(dir.filePath(QStringLiteral("d.ini")));
    NSLanguage::shareInstance().setLanguage(NSLanguage::kEnglish);
    const QString voice = dir.filePath(QStringLiteral("voice.aud"));
    QFile file(voice);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, '\x7c')) != bytes) return 1;
    file.close();

    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    QCoreApplication::processEvents();
    bench::ResetPeakRss();
    QElapsedTimer clock;
    clock.start();
    preview.ShowAudioPreview(BackupFileDevice::FromText(voice, dir.path()));
    const double clickSeconds = clock.nsecsElapsed() / 1e9;
    while (preview.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double answerSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("no-data AMR voice of %lld bytes (%lld frames, %.0f s of sound)\n", bytes, bytes, bytes * 0.02);
    std::printf("interface thread in the click: %.3f s\n", clickSeconds);
    std::printf("until the window answers:      %.3f s\n", answerSeconds);
    std::printf("shown: %s\n", preview.isMessageShown() ? qPrintable(preview.MessageText())
                                                         : qPrintable(QStringLiteral("player, %1 s").arg(preview.duration())));
    std::printf("peak memory: %ld MiB\n", bench::PeakRssMb());
    AudioPreView::ResetShareInstance();
    return 0;
}
