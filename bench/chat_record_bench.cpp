// Chat record carving benchmark: writes WeChat chat record files totalling about 500 MB (ten
// files by default) as a newer-store account keeps them: message records of the four layouts
// for 300 conversations (a sixth of them groups), contact records, and runs of stale bytes
// between records. Then times reading each file whole and carving every message from it on one
// core, first the reader alone, then the newer store's chat reader on the same files as a scan
// runs it (messages filed into conversations, duplicates dropped). Prints MB/s, messages found
// against records written, and peak memory.
// Usage: chat_record_bench [work folder] [total MB] [files]
#include "BenchWords.h"
#include "CNewWxChat.h"
#include "CScanManager.h"
#include "ChatRecordMessage.h"
#include "ChatRecordWriter.h"
#include "FakeManifest.h"
#include "RecordMediaPath.h"
#include "TextHelpers.h"
#include "WxAccountRecord.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// CPU seconds of this process so far (user and system): the one-core figure, which other work
// on the machine does not stretch as it stretches wall time.
double CpuSeconds() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// One file of about `bytes` bytes; counts the message records written.
std::string MakeFile(std::mt19937_64& rng, size_t bytes, size_t& messages) {
    static const chatrec::Layout kLayouts[] = {chatrec::Layout::ContentThenTime, chatrec::Layout::FieldsThenContent,
                                               chatrec::Layout::SenderFirst, chatrec::Layout::TimeSenderFields};
    static const uint32_t kKinds[] = {1, 1, 1, 1, 3, 34, 43, 47, 49};
    const int64_t now = CurrentUnixTime();
    std::string file;
    file.reserve(bytes + 4096);
    while (file.size() < bytes) {
        const int who = int(rng() % 300);
        const bool group = who % 6 == 0;
        const uint32_t time = uint32_t(1704067200 + rng() % uint64_t(now - 1704067200 - 60));  // 2024 to now
        if (rng() % 20 == 0) {
            chatrec::Contact c{"wxid_friend" + std::to_string(10000 + who), "alias" + std::to_string(who),
                               Words(rng, 3, 12), "https://img.example/" + std::to_string(who), Words(rng, 0, 40), ""};
            file += chatrec::ContactRecord(time, c);
        } else {
            chatrec::Message m;
            m.key = group ? std::to_string(20000000 + who) + "@chatroom" : "wxid_friend" + std::to_string(10000 + who);
            m.sender = rng() % 2 ? m.key : "wxid_owner0001";
            if (group) m.member = "wxid_member" + std::to_string(rng() % 5000 + 10000);
            m.text = Words(rng, 4, 300);
            m.time = time;
            m.localId = uint32_t(rng() % 100000 + 1);
            m.kind = kKinds[rng() % std::size(kKinds)];
            file += chatrec::MessageRecord(m, kLayouts[rng() % 4]);
            ++messages;
        }
        if (rng() % 8 == 0) {  // stale bytes of a freed area
            const size_t n = rng() % 512;
            for (size_t i = 0; i < n; ++i) file.push_back(char(rng() % 256));
        }
    }
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/chat_record_bench";
    const size_t totalMb = argc > 2 ? size_t(std::atoi(argv[2])) : 500;
    const size_t files = argc > 3 ? size_t(std::atoi(argv[3])) : 10;
    std::filesystem::create_directories(dir);
    std::mt19937_64 rng(19);
    size_t written = 0;
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < files; ++i) {
        const std::filesystem::path path = dir / ("lsm_" + std::to_string(i) + ".dat");
        std::string bytes = MakeFile(rng, totalMb * 1024 * 1024 / files, written);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        paths.push_back(path);
    }

    const int64_t now = CurrentUnixTime();
    size_t totalBytes = 0, found = 0, candidates = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    for (const auto& path : paths) {
        const auto image = ReadFileBytes(BackupFilePath::OwnFile(path));
        if (!image) continue;
        totalBytes += image->size();
        candidates += CarveChatRecordMessages(*image, now, nullptr, [&](ChatRecordMessage&) { ++found; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const double mb = double(totalBytes) / (1024.0 * 1024.0);
    std::printf("chat record files: %zu files, %.1f MB, %zu message records written\n", paths.size(), mb, written);
    std::printf("carved %zu messages from %zu candidates in %.2f s (%.2f s of CPU): %.1f MB/s, %.1f MB/s of CPU\n",
                found, candidates, seconds, cpu, mb / seconds, mb / cpu);
    std::printf("peak RSS %.1f MB\n", ru.ru_maxrss / 1024.0);

    // The same files through the chat reader of a scan: every message filed into its conversation.
    FakeManifest manifest;
    auto account = std::make_shared<WxAccountRecord>();
    account->sUserName = account->sWxId = "wxid_owner0001";
    account->sNickName = "Owner";
    for (const auto& path : paths) account->lstLsmFiles.push_back(path.filename().string());
    manifest.wxAccounts.push_back(account);
    CScanManager engine(0x2000, dir.string(), dir / "cache", 14, nullptr, &manifest);
    size_t filed = 0, conversations = 0;
    double filingSeconds = 0, filingCpu = 0;
    ParserRegistry registry;
    registry.wxChatNew = [&](CScanManager& e, IWxSession*, int32_t idx) {
        e.pSelfContact = e.AddWxContact(3, "wxid_owner0001", idx);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = CpuSeconds();
        CNewWxChat(&e, nullptr, idx).Run();
        filingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        filingCpu = CpuSeconds() - c1;
        for (const WxChatNode& chat : e.WxChatLists[idx]) {
            ++conversations;
            filed += size_t(chat.MessageList.nCount());
        }
    };
    engine.SetParsers(std::move(registry));
    engine.ScanDatabases();
    getrusage(RUSAGE_SELF, &ru);
    std::printf("chat reader: filed %zu messages into %zu conversations in %.2f s (%.2f s of CPU): %.1f MB/s, "
                "%.1f MB/s of CPU; peak RSS %.1f MB\n",
                filed, conversations, filingSeconds, filingCpu, mb / filingSeconds, mb / filingCpu, ru.ru_maxrss / 1024.0);
    for (const auto& path : paths) std::filesystem::remove(path);
    return 0;
}
