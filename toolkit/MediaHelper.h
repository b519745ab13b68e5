// MediaHelper: one media helper process (the program recory-media), started by the program to
// decode a backup's pictures and play its media, so that a decoder can end or bloat only itself.
// It is started with an argument list and no file but its end of the channel (descriptor 3; its
// input reads nothing, its output goes to the program's error stream), under the kernel's limits
// of address space and writable memory (MediaHelperProtocol::kAddressSpaceCap, kMemoryCap) and of
// core files (none); it is handed
// every file it reads as an open descriptor. Ended when its owner lets go of it: the end of its
// channel, then by its process id if it lingers; one that broke down or stalled is ended at once
// and its end told in words for the log. Owned by one thread at a time (MediaHelperPool lends it).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

#include "MediaHelperChannel.h"

class MediaHelper {
public:
    // The helper program, chosen in this order: the environment variable RECORY_MEDIA_HELPER;
    // installed beside the program's resources (<program>/../libexec/recory/recory-media); beside
    // the program; the build tree's.
    static std::filesystem::path Program();

    // A new helper; null when it cannot be started, `why` then telling why.
    static std::unique_ptr<MediaHelper> Start(std::string* why = nullptr);
    ~MediaHelper();
    MediaHelper(const MediaHelper&) = delete;
    MediaHelper& operator=(const MediaHelper&) = delete;

    MediaHelperChannel& Channel() { return m_channel; }
    pid_t ProcessId() const { return m_pid; }
    // Requests it has begun (MediaHelperPool retires one that served many).
    int Uses() const { return m_uses; }
    void CountUse() { ++m_uses; }

    // Ends it at once by its process id (it stalled, or broke the channel's rules) and tells how
    // it ended ("was ended after it stalled", or how it ended by itself before that).
    std::string Kill();
    // After its channel closed: waits for its end (a short while, then ends it) and tells how
    // it ended ("ended by signal 8 (Floating point exception)", "exited with status 1").
    std::string Ended();

private:
    MediaHelper(pid_t pid, UniqueFd socket);
    // Waits up to `grace` for the process to end by itself; its end in words, empty when it did
    // not end.
    std::string Reap(std::chrono::milliseconds grace);

    pid_t m_pid = 0;
    MediaHelperChannel m_channel;
    int m_uses = 0;
};
