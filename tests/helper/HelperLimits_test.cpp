// The limits the media helper sets on itself before each step, in a child process of the test as
// the helper is one: past its memory an allocation fails (the step fails, nothing takes
// the memory), past its CPU time the kernel ends it, and within them the work is done.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "HelperLimits.h"

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// How a child that runs `work` ended: its exit status, or minus the signal that ended it.
int InChild(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// 0 when `bytes` could be had and written to, 1 when not.
int Allocate(uint64_t bytes) {
    void* block = std::malloc(bytes);
    if (!block) return 1;
    std::memset(block, 1, bytes);
    std::free(block);
    return 0;
}

}  // namespace

TEST(HelperLimits, MemoryFollowsWhatIsHeldAndTheAllowance) {
    const struct {
        const char* what;
        uint64_t allowance, allocated;
        int end;
    } cases[] = {
        {"within the allowance", 64 * kMiB, 16 * kMiB, 0},
        {"past the allowance", 64 * kMiB, 256 * kMiB, 1},
        {"a later, larger allowance", 512 * kMiB, 256 * kMiB, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InChild([&] {
                      HelperLimits limits;
                      if (!limits.AllowMemory(c.allowance)) return 2;
                      return Allocate(c.allocated);
                  }),
                  c.end)
            << c.what;
    }
}

TEST(HelperLimits, CpuTimePastTheShareEndsTheProcess) {
    const int end = InChild([] {
        HelperLimits limits;
        if (!limits.AllowCpu(1)) return 2;
        for (volatile uint64_t i = 0;; i = i + 1) {
        }
        return 0;
    });
    EXPECT_TRUE(end == -SIGXCPU || end == -SIGKILL) << end;
}
