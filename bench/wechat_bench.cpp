// WeChat older-store chat reader throughput: a generated MM.sqlite of C conversations and M
// messages (about 500 bytes each, 10 % deleted), scanned through the session and chat steps on
// one thread: live reads, the dropped-table search, carving and the merges. Prints the time,
// messages/s, the deleted messages recovered and the peak memory of the scan.
// With a third argument n, the account also has a full-text index of its first n messages (every
// tenth of them deleted from the index), read after the chat tables.
// Usage: wechat_bench [conversations messages [indexed]]   (default 200 200000, a tenth of the target)
#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "FakeManifest.h"
#include "MD5_CTX.h"
#include "ParserRegistration.h"
#include "TempDir.h"
#include "WeChatStores.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace {

// Process-wide CPU time, summed over all threads, so only the difference between two calls says
// what a stretch of work cost.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Reads the kernel's high-water mark of resident memory. Cutting six characters drops "VmHWM:",
// and stol skips the blanks and stops before the unit, so "VmHWM:  204800 kB" gives 200. Returns 0
// when the line is not there.
long PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return 0;
}
// Writing 5 sets the high-water mark back to the current resident size, so memory still held at
// the call stays in the next peak.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main(int argc, char** argv) {
    // The two sizes count only as a pair: with a single argument both keep their defaults. The
    // number of conversations is a divisor below and must not be 0.
    const int conversations = argc > 2 ? std::stoi(argv[1]) : 200;
    const int messages = argc > 2 ? std::stoi(argv[2]) : 200'000;
    TempDir dir("wechat-bench");
    FakeManifest manifest(10);
    const std::string folder = "Documents/" + Md5Hex("wxid_owner") + "/";
    const BackupFileRecord& record = manifest.Add(kGroupWeChat, "AppDomain-com.tencent.xin", folder + "DB/MM.sqlite");
    const auto file = dir.Path() / "backup" / record.Location(10);
    std::filesystem::create_directories(file.parent_path());
    const std::string body(440, 'x');
    // The contact step set up further down builds the same names by itself, so a change here has
    // to be made there too.
    auto partner = [](int c) { return "wxid_friend" + std::to_string(c); };
    auto t0 = std::chrono::steady_clock::now();
    wxdb::MessageStoreWriter writer;
    auto check = [](const FixtureResult& r) {
        if (r) return true;
        std::fprintf(stderr, "cannot write the store: %s\n", r.error.c_str());
        return false;
    };
    if (!check(writer.Open(file, 4096))) return 1;
    for (int c = 0; c < conversations; ++c)
        if (!check(writer.CreateTable(partner(c)))) return 1;
    for (int i = 0; i < messages; ++i) {
        wxdb::ChatRow r;
        // Messages are dealt to the conversations in turn, and local ids count from 1 within each.
        // With 200 conversations, message 401 goes to partner 1 with local id 3.
        r.localId = i / conversations + 1;
        r.svrId = i + 1;
        r.time = 1500000000 + i;
        r.des = i % 2;
        r.message = "message " + std::to_string(i) + " " + body;
        if (!check(writer.Insert(partner(i % conversations), r))) return 1;
    }
    // Every tenth message of each conversation, at a different place in each.
    int deleted = 0;
    // Deleting waits until every row is inserted, because a later insert could reuse the freed
    // space and overwrite what the scan is meant to recover.
    for (int i = 0; i < messages; ++i) {
        // Conversation 0 loses local ids 1, 11, 21 and so on, conversation 3 loses 8, 18, 28. The
        // deletion below derives the local id just as the insert did.
        if ((i / conversations + i % conversations) % 10 != 0) continue;
        ++deleted;
        if (!check(writer.Delete(partner(i % conversations), i / conversations + 1))) return 1;
    }
    if (!check(writer.Close())) return 1;
    std::printf("generated MM.sqlite: %d conversations, %d messages (%d deleted), %.1f MB in %.1f s\n", conversations,
                messages, deleted, std::filesystem::file_size(file) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    auto account = std::make_shared<WxAccountRecord>();
    account->sUserName = account->sWxId = "wxid_owner";
    // The same relative location the store was written under, below the backup folder given to the
    // engine.
    account->sMainDb = record.Location(10);
    const int indexed = argc > 3 ? std::stoi(argv[3]) : 0;
    if (indexed > 0) {
        const BackupFileRecord& fts = manifest.Add(kGroupWeChat, "AppDomain-com.tencent.xin", folder + "fts/fts_message.db");
        const auto ftsFile = dir.Path() / "backup" / fts.Location(10);
        std::filesystem::create_directories(ftsFile.parent_path());
        std::vector<wxdb::IndexUser> users;
        for (int c = 0; c < conversations; ++c) users.push_back({c + 1, partner(c)});
        std::vector<wxdb::IndexRow> rows;
        // User id, local id, time and text are derived from i as in the chat tables, so an index
        // row and its message agree. The index deletes by another pattern: with 200 conversations,
        // message 5 is gone only from the index, message 1005 from both.
        for (int i = 0; i < indexed && i < messages; ++i)
            rows.push_back({i % 10, i % conversations + 1, i / conversations + 1, 1500000000 + i,
                            "message " + std::to_string(i) + " " + body, i % 10 == 5});
        t0 = std::chrono::steady_clock::now();
        if (!check(wxdb::WriteIndexStore(ftsFile, wxdb::IndexLayout::First, users, rows, {}))) return 1;
        std::printf("generated fts_message.db: %d rows, %.1f MB in %.1f s\n", indexed,
                    std::filesystem::file_size(ftsFile) / 1e6,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        account->sFtsDb = fts.Location(10);
    }
    manifest.wxAccounts = {account};
    ResetPeakRss();
    CScanManager engine(0x3000, (dir.Path() / "backup").string(), dir.Path() / "cache", 10, nullptr, &manifest);
    ParserRegistry registry;
    RegisterWeChatParsers(registry);
    // Replaces the registered contact step, so contacts come from memory, one per conversation,
    // and reading them is no part of the measured time.
    registry.wxContactsOld = [conversations](CScanManager& e, int32_t idx) {
        for (int i = 0; i < conversations; ++i) {
            auto c = std::make_unique<WxContactNode>();
            c->sUserName = "wxid_friend" + std::to_string(i);
            c->nAccountIndex = idx;
            e.WxContactLists[idx].PushBack(std::move(c));
        }
    };
    int64_t found = 0, foundDeleted = 0;
    int32_t chats = 0;
    // Keeps the registered chat step before its slot is overwritten; the wrapper would otherwise
    // call itself.
    auto run = registry.wxChatOld;
    // Counts right after the real step has filled the account's list. The counters are captured by
    // reference and must outlive the scan, and the counting falls within the measured time.
    registry.wxChatOld = [&](CScanManager& e, IWxSession* s, int32_t idx) {
        run(e, s, idx);
        chats = e.WxChatLists[idx].nCount();
        for (const WxChatNode& c : e.WxChatLists[idx])
            for (const WxMessageNode& m : c.MessageList) {
                ++found;
                foundDeleted += m.bDelete;
            }
    };
    // The registry is moved away here, so every replacement has to be in place before.
    engine.SetParsers(std::move(registry));
    t0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    engine.ScanDatabases();
    const double cpu = CpuSeconds() - cpu0;
    // The rate is over the messages generated, not those found. The percentage is against rows
    // deleted from the chat tables: by default 20,000, so 15,000 recovered would print 75.0 %. The
    // divisor 1 avoids dividing by zero when nothing was deleted.
    std::printf("scan: %.2f s wall, %.2f s CPU (%.0f messages/s of CPU), %d conversations, %lld messages, %lld deleted "
                "recovered of %d (%.1f %%)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpu, messages / cpu, chats,
                static_cast<long long>(found), static_cast<long long>(foundDeleted), deleted,
                100.0 * double(foundDeleted) / double(deleted ? deleted : 1));
    std::printf("peak RSS during the scan: %ld MB\n", PeakRssMb());
    return 0;
}
