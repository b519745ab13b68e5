#include "SharedInstance.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace SharedInstances {
namespace {
std::mutex g_liveLock;  // a shared instance of another thread (the exports' voice driver) registers too

std::vector<void (*)()>& Live() {
    static std::vector<void (*)()> live;
    return live;
}
}  // namespace

void Register(void (*reset)()) {
    const std::lock_guard lock(g_liveLock);
    auto& live = Live();
    auto found = std::find(live.begin(), live.end(), reset);
    if (found != live.end()) live.erase(found);  // made anew: it is now the newest
    live.push_back(reset);
}

void ResetAll() {
    for (;;) {
        void (*reset)() = nullptr;
        {
            const std::lock_guard lock(g_liveLock);
            auto& live = Live();
            if (live.empty()) return;
            reset = live.back();
            live.pop_back();
        }
        reset();  // unlocked: a destructor may register another
    }
}
}  // namespace SharedInstances
