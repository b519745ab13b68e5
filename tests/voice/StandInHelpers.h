// StandInHelpers: stand-ins for the SILK decoding helper that misbehave on a request, for the
// tests of the converter's bounds (voice) and of the audio preview (interface). Each answers the
// start handshake as the real helper does; written as "silk-helper.js" into a folder that
// SilkHelper::SetHelperFolder then names. Test thread only.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "SilkHelper.h"
#include "TestWaits.h"

namespace standin {

// Announces a reply of 1000 bytes and sends one byte every 20 ms: each wait is short, the whole long.
inline constexpr const char* kTrickle = R"(
process.stdin.once('data', () => {
    const head = Buffer.alloc(5); head.writeUInt32LE(1000, 1);
    process.stdout.write(head);
    setInterval(() => process.stdout.write(Buffer.from([0])), 20);
});
)";
// Never answers; writes its process id into "request-arrived" beside itself when the request came.
inline constexpr const char* kSilent = R"(
process.stdin.once('data', () => { require('fs').writeFileSync(__dirname + '/request-arrived', String(process.pid)); });
setInterval(() => {}, 1000);
)";

// Writes the stand-in into `folder` (its handshake first, then `behaviour`).
inline void Write(const std::filesystem::path& folder, const char* behaviour) {
    std::ofstream(folder / "silk-helper.js") << R"(
const hello = Buffer.from('ready stand-in');
const head = Buffer.alloc(5); head.writeUInt32LE(hello.length, 1);
process.stdout.write(Buffer.concat([head, hello]));
)" << behaviour;
}

// True when Node.js is on PATH (or named by RECORY_NODE).
inline bool HasNode() {
    if (const char* node = std::getenv("RECORY_NODE"); node && *node) return access(node, X_OK) == 0;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (access((dirs.substr(at, end - at) + "/node").c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Waits until the silent stand-in in `folder` got its request, at the most as long as the program
// lets a helper start and answer (SilkHelper's deadline) and a margin; its process id, or 0 when
// it never came.
inline pid_t WaitForRequest(const std::filesystem::path& folder) {
    const auto marker = folder / "request-arrived";
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaits::Ms(SilkHelper::kDefaultDeadline));
    for (;;) {
        pid_t pid = 0;
        std::ifstream(marker) >> pid;  // the file may exist a moment before its number is in it
        if (pid > 0 || std::chrono::steady_clock::now() > deadline) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True when the process no longer exists (a child that was ended and reaped).
inline bool Gone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

}  // namespace standin
