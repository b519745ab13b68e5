/*
 * Starts a helper process on one end of a socket pair, caps its resources and sees to its end.
 * Start hands the object out once the limits are set, so its owner cannot send a request earlier.
 * Ended and the destructor first give the process time to exit through Reap and fall back on Kill.
 * Whichever call collects the process sets m_pid to 0, and later ones answer "ended" without
 * touching an id the system may have given to another process.
 */
#include "MediaHelper.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "MediaHelperProtocol.h"
#include "PictureReader.h"

extern char** environ;

namespace {

constexpr const char* kProgramName = "recory-media";
constexpr int kChannelFd = 3;  // the helper's end of the channel
// A picture's pixels, the largest message a helper sends.
constexpr size_t kMaxReply = size_t(PictureReader::kMaxPixels) * 4 + MediaHelperProtocol::kPictureHead;
constexpr auto kExitGrace = std::chrono::milliseconds(1000);

std::string EndInWords(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "ended";
}

}  // namespace

std::filesystem::path MediaHelper::Program() {
    const char* fromEnv = std::getenv("RECORY_MEDIA_HELPER");
    // An empty value counts as unset. The path is not checked here, so one that names no program
    // shows up as a failed start.
    if (fromEnv && *fromEnv) return fromEnv;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto folder = program.parent_path();
        // For a program at /usr/bin/x this tries /usr/libexec/recory/recory-media, then
        // /usr/bin/recory-media.
        for (const auto& candidate : {folder.parent_path() / "libexec" / "recory" / kProgramName, folder / kProgramName})
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return RECORY_MEDIA_HELPER_BUILD;
}

MediaHelper::MediaHelper(pid_t pid, UniqueFd socket)
    : m_pid(pid), m_channel(std::move(socket), kMaxReply, false) {}

std::unique_ptr<MediaHelper> MediaHelper::Start(std::string* why) {
    const auto fail = [why](std::string text) -> std::unique_ptr<MediaHelper> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    const std::string program = Program().string();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return fail("cannot make a channel to the media helper");
    UniqueFd ours(ends[0]), theirs(ends[1]);
    // An end numbered 3 would make the dup2 below a copy onto itself; the duplicate taken here is
    // numbered 4 or higher. Should fcntl fail, its -1 is caught by the next check.
    if (theirs.Get() <= kChannelFd) theirs.Reset(fcntl(ends[1], F_DUPFD_CLOEXEC, kChannelFd + 1));  // out of the way of 0 to 3
    if (!theirs.Valid()) return fail("cannot make a channel to the media helper");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kChannelFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // The actions run in the order they were added: descriptor 3 has to be in place before
    // everything from 4 on is closed, the end it was copied from included.
    posix_spawn_file_actions_addclosefrom_np(&actions, kChannelFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A spawned process inherits blocked and ignored signals, so both are put back: nothing
    // blocked, default actions.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    // The program's environment: the sound server, the media backend chosen.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail("the media helper " + program + " cannot be started: " + strerror(rc));
    // Owns the process from here on, so a failure below cannot leave it running or uncollected.
    std::unique_ptr<MediaHelper> helper(new MediaHelper(pid, std::move(ours)));
    // Before any request reaches it: no more address space and writable memory than the caps, and
    // no core file.
    using namespace MediaHelperProtocol;
    const rlimit space{kAddressSpaceCap, kAddressSpaceCap}, memory{kMemoryCap, kMemoryCap}, core{0, 0};
    if (prlimit(pid, RLIMIT_AS, &space, nullptr) != 0 || prlimit(pid, RLIMIT_DATA, &memory, nullptr) != 0 ||
        prlimit(pid, RLIMIT_CORE, &core, nullptr) != 0) {
        helper->Kill();
        return fail("the media helper's limits cannot be set");
    }
    return helper;
}

MediaHelper::~MediaHelper() {
    m_channel.Shutdown();  // it reads the end of its channel and exits
    // Can hold the owner up for about kExitGrace, one second, before the process is killed.
    if (Reap(kExitGrace).empty()) Kill();
}

std::string MediaHelper::Reap(std::chrono::milliseconds grace) {
    if (m_pid <= 0) return "ended";
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        // 0 means it still runs. An error other than an interruption, such as there being no such
        // child, leaves nothing to wait for and counts as an end.
        if (r > 0 || (r < 0 && errno != EINTR)) {
            m_pid = 0;
            return r > 0 ? EndInWords(status) : "ended";
        }
        // Looked at after waitpid, so a grace of 0 still checks the process once, as Kill needs.
        if (std::chrono::steady_clock::now() >= until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string MediaHelper::Kill() {
    if (m_pid <= 0) return "ended";
    // A process that already ended by itself is told by its own status. Otherwise the uncollected
    // child still holds its id, so the signal below cannot reach another process.
    std::string end = Reap(std::chrono::milliseconds(0));
    if (!end.empty()) return end;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    return "was ended by the program";
}

std::string MediaHelper::Ended() {
    const std::string end = Reap(kExitGrace);
    return end.empty() ? Kill() : end;
}
