// Messages parser throughput: a generated sms.db (handle layout) of 200,000 messages over 2,000
// conversations, 20% of them deleted, scanned through CSMS on one thread: live reads, handle and
// message carving, joining and publishing. Prints the time, messages/s, the result counts and
// the peak memory of the scan (the high-water mark is reset after the database is written).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <string>

#include "BackupFileGroup.h"
#include "BenchMeasure.h"
#include "CSMS.h"
#include "CScanManager.h"
#include "FakeManifest.h"
#include "PhoneDatabases.h"
#include "TempDir.h"

namespace {

constexpr int kMessages = 200'000;
constexpr int kHandles = 2'000;
constexpr int kDeletedEvery = 5;  // 20%

}  // namespace

int main() {
    TempDir dir("sms-bench");
    FakeManifest manifest(10);
    const BackupFileRecord& record = manifest.Add(kGroupMessages, "HomeDomain", "Library/SMS/sms.db");
    const auto file = dir.Path() / "backup" / record.Location(10);
    std::filesystem::create_directories(file.parent_path());

    phonedb::SmsDatabase db;
    for (int h = 1; h <= kHandles; ++h) db.handles.push_back({h, "+86 138" + std::to_string(10000000 + h), "SMS", "cn", false});
    for (int i = 0; i < kMessages; ++i) {
        phonedb::SmsMessage m;
        m.text = "message " + std::to_string(i) + " about the plans for the weekend";
        const int64_t seconds = 600'000'000 + i * 17;
        m.date = i % 2 ? seconds * 1'000'000'000 : seconds;  // half of them in nanoseconds
        m.fromMe = i % 3 == 0;
        m.handleId = 1 + i % kHandles;
        m.deleted = i % kDeletedEvery == 0;
        db.messages.push_back(std::move(m));
    }
    auto t0 = std::chrono::steady_clock::now();
    const FixtureResult written = phonedb::WriteSmsDatabase(file, db);
    if (!written) {
        std::fprintf(stderr, "cannot write the database: %s\n", written.error.c_str());
        return 1;
    }
    std::printf("generated sms.db: %d messages (%d deleted), %.1f MB in %.2f s\n", kMessages, kMessages / kDeletedEvery,
                std::filesystem::file_size(file) / 1e6, bench::SecondsSince(t0));
    db = {};

    bench::ResetPeakRss();
    const long before = bench::PeakRssMb();
    CScanManager engine(0x1, (dir.Path() / "backup").string(), dir.Path() / "cache", 10, nullptr, &manifest);
    t0 = std::chrono::steady_clock::now();
    const double cpu0 = bench::CpuSeconds();
    const bool ok = CSMS(&engine).Run();
    const double elapsed = bench::SecondsSince(t0);
    const double cpu = bench::CpuSeconds() - cpu0;

    int64_t messages = 0, deleted = 0;
    for (const SmsThreadNode& t : engine.SmsList) {
        for (const SmsMessageNode& m : t.MessageList) {
            ++messages;
            deleted += m.bDelete;
        }
    }
    std::printf("CSMS scan: %s in %.2f s wall, %.2f s CPU (%.0f messages/s of CPU), %d conversations, %lld messages, "
                "%lld deleted\n",
                ok ? "ok" : "FAILED", elapsed, cpu, kMessages / cpu, engine.SmsList.nCount(),
                static_cast<long long>(messages), static_cast<long long>(deleted));
    std::printf("peak RSS during the scan: %ld MB (%ld MB before it)\n", bench::PeakRssMb(), before);
    return ok ? 0 : 1;
}
