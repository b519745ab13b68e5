// Result-list throughput: appending message nodes with a text, ordered inserts near the tail
// (as the chat readers place messages by time), and freeing everything. Prints nodes/s and
// peak RSS.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "ScanNodes.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

}  // namespace

int main() {
    constexpr int kNodes = 5'000'000;
    ScanNodeList<WxMessageNode> list;

    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kNodes; ++i) {
        WxMessageNode* n = list.EmplaceBack();
        n->lTime = i;
        n->sContent = "message text of ordinary length";
    }
    std::printf("PushBack   %d nodes: %.1f M nodes/s\n", kNodes, kNodes / Seconds(t0) / 1e6);

    constexpr int kInserts = 100'000;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kInserts; ++i) {
        auto node = std::make_unique<WxMessageNode>();
        if (!InsertNodeAt(list, node, list.nCount() - (i % 16))) return 1;
    }
    std::printf("InsertNodeAt near tail %d: %.1f M nodes/s\n", kInserts, kInserts / Seconds(t0) / 1e6);

    const int32_t total = list.nCount();
    t0 = std::chrono::steady_clock::now();
    list.Clear();
    std::printf("Clear      %d nodes: %.1f M nodes/s\n", total, total / Seconds(t0) / 1e6);
    std::printf("peak RSS %ld MB\n", PeakRssMb());
    return 0;
}
