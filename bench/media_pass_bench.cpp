// Media pass throughput: a generated manifest of 300,000 media-group entries (photos, videos,
// voice memos and files of no class, spread over five years) classified by one engine run with
// a progress sink that only counts. Prints entries/s and peak RSS (manifest included).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "FakeManifest.h"

namespace {

long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

class CountingSink : public IScanProgress {
public:
    void OnScanResult(uint32_t, ScanResultList) override { ++results; }
    void OnScanProgress(uint32_t, int32_t, int64_t current, int64_t, int32_t, int32_t) override { last = current; }
    int results = 0;
    int64_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int kEntries = argc > 1 ? std::atoi(argv[1]) : 300000;
    const char* exts[] = {"JPG", "heic", "png", "MOV", "mp4", "m4a", "plist", "db"};
    FakeManifest manifest(12);
    for (int i = 0; i < kEntries; ++i) {
        const int64_t ctime = 1450000000 + int64_t(i) * 7919 % kEntries * 523;  // five years, not in order
        manifest.Add(kGroupMedia, "CameraRollDomain",
                     "Media/DCIM/" + std::to_string(100 + i / 1000) + "APPLE/IMG_" + std::to_string(i) + "." +
                         exts[i % 8],
                     ctime);
    }
    const long rssManifest = PeakRssMb();

    CountingSink sink;
    CScanManager engine(0x80 | 0x100 | 0x800, "/nonexistent/backup", {}, 12, &sink, &manifest);
    engine.SetSuffixLists("*.jpg;*.heic;*.png;*.gif;", "*.mov;*.mp4;", "*.m4a;*.amr;", "*.pdf;");
    const auto t0 = std::chrono::steady_clock::now();
    engine.ScanMedia();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf("media pass  %d entries: %.3f s, %.0f entries/s (photos %d, videos %d, voice memos %d, progress %lld)\n",
                kEntries, s, kEntries / s, engine.PhotoList.nCount(), engine.VideoList.nCount(),
                engine.VoiceMemoList.nCount(), static_cast<long long>(sink.last));
    std::printf("peak RSS    %ld MB (manifest alone %ld MB)\n", PeakRssMb(), rssManifest);
    return 0;
}
