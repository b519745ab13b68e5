#include "FrameMemory.h"

#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Two players may play at once (a preview and a chat's video); more are made as asked.
constexpr size_t kKept = 2;

struct Kept {
    std::mutex mutex;
    std::vector<UniqueFd> files;
};

Kept& Store() {
    static Kept* store = new Kept;  // never destroyed: players may give back as the program ends
    return *store;
}

UniqueFd Make() {
    UniqueFd fd(memfd_create("recory-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.Valid() || ftruncate(fd.Get(), off_t(FrameMemory::kBytes)) != 0 ||
        fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return {};
    return fd;
}

}  // namespace

FrameMemory FrameMemory::Take() {
    {
        Kept& kept = Store();
        std::lock_guard lock(kept.mutex);
        if (!kept.files.empty()) {
            UniqueFd fd = std::move(kept.files.back());
            kept.files.pop_back();
            return FrameMemory(std::move(fd));
        }
    }
    return FrameMemory(Make());
}

void FrameMemory::Give(FrameMemory memory) {
    if (!memory.Valid()) return;
    Kept& kept = Store();
    std::lock_guard lock(kept.mutex);
    if (kept.files.size() < kKept) kept.files.push_back(std::move(memory.m_fd));
}
