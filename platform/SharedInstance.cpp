#include "SharedInstance.h"

#include <algorithm>
#include <vector>

namespace SharedInstances {
namespace {
std::vector<void (*)()>& Live() {
    static std::vector<void (*)()> live;
    return live;
}
}  // namespace

void Register(void (*reset)()) {
    auto& live = Live();
    auto found = std::find(live.begin(), live.end(), reset);
    if (found != live.end()) live.erase(found);  // made anew: it is now the newest
    live.push_back(reset);
}

void ResetAll() {
    auto& live = Live();
    while (!live.empty()) {
        void (*reset)() = live.back();
        live.pop_back();
        reset();
    }
}
}  // namespace SharedInstances
