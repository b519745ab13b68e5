// Voice export benchmark: 1,000 WeChat-style SILK voice messages of about 10 s each (535 packets
// of one 20 ms frame, built from the sample voice in tests/data/silk) exported to MP3 through
// one VoiceConverter (one helper process), end to end: read, frame, decode, encode, write.
// Prints the speed against real time, the CPU time of this process and of the helper, and peak
// memory. Run pinned to one core for the one-core figure: taskset -c 0 ./voice_export_bench [n]
#include "BenchMeasure.h"
#include "SilkStream.h"
#include "VoiceConverter.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

constexpr size_t kPacketsPerMessage = 535;  // 10.7 s

// CPU time and peak memory of the helper processes that have ended.
double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ChildPeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const std::filesystem::path sample = std::filesystem::path(RECORY_SILK_TESTDATA) / "wechat-voice.silk";
    std::ifstream in(sample, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto header = CheckSilkHeader(file);
    if (!header.bMatch) {
        std::fprintf(stderr, "sample voice not found at %s\n", sample.c_str());
        return 1;
    }
    const auto framed = FrameSilkPackets(file, header.nPayloadStart);
    std::vector<std::span<const uint8_t>> packets;
    for (size_t i = 0; packets.size() < kPacketsPerMessage; ++i) packets.push_back(framed.packets[i % framed.packets.size()]);
    const auto stream = BuildSilkStream(packets);

    const auto folder = std::filesystem::temp_directory_path() / ("voice-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "in");
    std::filesystem::create_directories(folder / "out");
    for (size_t i = 0; i < count; ++i)
        std::ofstream(folder / "in" / (std::to_string(i) + ".aud"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));

    bench::ResetPeakRss();
    const double cpuBefore = bench::CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double audioSeconds = 0;
    size_t failed = 0;
    uintmax_t mp3Bytes = 0;
    {
        VoiceConverter converter(folder / "work");
        for (size_t i = 0; i < count; ++i) {
            const auto mp3 = folder / "out" / (std::to_string(i) + ".mp3");
            const auto voice = BackupFilePath::OwnFile(folder / "in" / (std::to_string(i) + ".aud"));
            const int out = ::open(mp3.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const bool saved = converter.SaveMp3(voice, out);
            if (out >= 0) ::close(out);
            if (!saved) {
                ++failed;
                continue;
            }
            audioSeconds += converter.PlayAllLeng();
            mp3Bytes += std::filesystem::file_size(mp3);
        }
    }  // the helper leaves here, so its CPU time is counted below
    const double wall = bench::SecondsSince(start);
    const double cpuSelf = bench::CpuSeconds() - cpuBefore;
    const double cpuHelper = ChildCpuSeconds();

    std::printf("voice export: %zu messages of %.1f s (%zu failed), %.0f s of voice, %.1f MB of MP3\n", count,
                kPacketsPerMessage * 0.02, failed, audioSeconds, mp3Bytes / 1e6);
    std::printf("wall %.2f s: %.1f messages/s, %.0fx real time\n", wall, count / wall, audioSeconds / wall);
    std::printf("CPU: %.2f s this process (encode, files) + %.2f s helper (decode) = %.0fx real time per CPU second\n",
                cpuSelf, cpuHelper, audioSeconds / (cpuSelf + cpuHelper));
    std::printf("peak RSS: %ld MB this process, %ld MB helper\n", bench::PeakRssMb(), ChildPeakRssMb());
    std::filesystem::remove_all(folder);
    return failed ? 1 : 0;
}
