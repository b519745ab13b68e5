/*
 * Decodes SILK voice streams by passing them to a Node.js child over one socket pair and reading
 * 16-bit PCM back. Decode starts the child when none is recorded, sends the length and the stream,
 * then reads one reply. A single absolute deadline covers these steps, and each send and receive
 * first passes through WaitFor, which also watches for cancellation. A failure midway leaves the
 * channel out of step, so Fail ends the child and Decode may start another. Callers of the private
 * methods must hold m_mutex.
 */
#include "SilkHelper.h"

#include "ByteReader.h"
#include "CancelToken.h"
#include "SilkStream.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kScript = "silk-helper.js";
// Largest reply taken: the PCM of the longest stream the converter sends (every packet of the
// packet limit at five frames of 480 samples, plus the two drain passes), 16-bit samples.
constexpr uint64_t kMaxReply = (kSilkPacketLimit + 2) * kSilkMaxFramesPerPacket * kSilkFrameSamples * 2;
// The product is 15,002 x 5 x 480 x 2 = 72,009,600 bytes, so a length accepted against it also
// fits a signed 32-bit number.
static_assert(kMaxReply < (uint64_t(1) << 31));
constexpr auto kExitGrace = std::chrono::milliseconds(2000);
// Without a cancel descriptor the wait looks at the token this often.
constexpr auto kCancelSlice = std::chrono::milliseconds(50);

// Guards g_folder, which is shared by all SilkHelper objects; an object's own m_mutex could not
// protect it.
std::mutex g_folderMutex;
std::filesystem::path g_folder;

// An empty variable counts as unset. A bare name such as "node" is later searched for in PATH by
// posix_spawnp.
std::string NodeProgram() {
    const char* fromEnv = std::getenv("RECORY_NODE");
    return fromEnv && *fromEnv ? fromEnv : "node";
}

}  // namespace

SilkHelper::SilkHelper() = default;

SilkHelper::~SilkHelper() {
    std::lock_guard lock(m_mutex);
    StopLocked();
}

void SilkHelper::SetHelperFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_folderMutex);
    g_folder = folder;
}

std::filesystem::path SilkHelper::HelperFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folder.empty()) return g_folder;
    }
    const char* fromEnv = std::getenv("RECORY_SILK_HELPER");
    if (fromEnv && *fromEnv) return fromEnv;
    // Installed: beside the program's resources, <program>/../share/recory/silk-helper.
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two parent steps drop the file name and its folder: /usr/bin/app gives /usr, hence
        // /usr/share/recory/silk-helper. Only this candidate is tested for the script; a wrong
        // folder from the setter or the environment is returned as it is and reported by
        // StartLocked.
        const auto installed = program.parent_path().parent_path() / "share" / "recory" / "silk-helper";
        if (std::filesystem::is_regular_file(installed / kScript, ec)) return installed;
    }
    return RECORY_SILK_HELPER_SOURCE;
}

std::string SilkHelper::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

pid_t SilkHelper::ProcessId() const {
    // The id stays set when the child dies by itself, until StopLocked reaps it, so a positive
    // value does not prove a live helper. Decode holds the same mutex throughout, so this call
    // waits for a running decode.
    std::lock_guard lock(m_mutex);
    return m_pid;
}

void SilkHelper::SetDeadline(std::chrono::milliseconds deadline) {
    std::lock_guard lock(m_mutex);
    m_deadline = deadline;
}

bool SilkHelper::Start() {
    std::lock_guard lock(m_mutex);
    return StartLocked({std::chrono::steady_clock::now() + m_deadline, nullptr});
}

bool SilkHelper::StartLocked(const Request& request) {
    // Only the recorded id is looked at. A child that has died since shows up as Closed on the
    // next send or receive, which lets Decode start a new one.
    if (m_pid > 0) return true;
    const std::filesystem::path script = HelperFolder() / kScript;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec)) {
        m_error = "the voice decoding helper was not found: " + script.string();
        return false;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        m_error = "cannot make a channel to the voice decoding helper";
        return false;
    }
    // The child's standard input and output are its end of the channel; standard error is ours.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both ends carry close-on-exec; dup2 clears it on the copies, so the child keeps the channel
    // only as descriptors 0 and 1.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string node = NodeProgram();
    const std::string scriptText = script.string();
    std::vector<char*> argv = {const_cast<char*>(node.c_str()), const_cast<char*>(scriptText.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, node.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the child's end, or recv would not see end of file when the
    // child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        m_error = "Node.js (" + node + ") cannot be started: install the package nodejs";
        return false;
    }
    m_pid = pid;
    m_socket = fds[0];
    // The helper's first reply says whether its decoder package loaded.
    Reply hello;
    if (const Wait got = ReadReply(hello, request); got != Wait::Ready) {
        Fail(got, "the voice decoding helper did not start (is Node.js installed?)");
        return false;
    }
    if (hello.status != 0) {
        m_error = std::string(hello.payload.begin(), hello.payload.end());
        StopLocked();
        return false;
    }
    m_error.clear();
    return true;
}

void SilkHelper::StopLocked(bool now) {
    if (m_socket >= 0) {
        shutdown(m_socket, SHUT_WR);  // end of input: the helper finishes and leaves
    }
    if (m_pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + (now ? std::chrono::milliseconds(0) : kExitGrace);
        int status = 0;
        pid_t done = 0;
        // Checks every 5 ms for up to 2 s; with now the deadline is already reached, so a single
        // check is made. A result of -1 also ends the loop and skips the kill, since there is then
        // no such child to wait for.
        while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(m_pid, SIGKILL);  // our own child, by its id
            // This blocking wait reaps the killed child, so no zombie keeps its id.
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

// Waits until the socket is ready for `events`, the request's deadline passes or it is cancelled.
SilkHelper::Wait SilkHelper::WaitFor(short events, const Request& request) const {
    const int cancelFd = request.cancel ? request.cancel->Fd() : -1;
    for (;;) {
        if (request.cancel && request.cancel->Cancelled()) return Wait::Cancelled;
        // Rounding up matters: 0.4 ms left becomes 1 ms, whereas truncation would give 0 and
        // report a timeout too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(request.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Wait::TimedOut;
        auto slice = left;
        if (request.cancel && cancelFd < 0 && slice > kCancelSlice) slice = kCancelSlice;
        pollfd fds[2] = {{m_socket, events, 0}, {cancelFd, POLLIN, 0}};
        // A wake from the cancel descriptor, or an elapsed slice, goes back to the top of the
        // loop, where the token and the deadline are checked again.
        const int ready = poll(fds, cancelFd >= 0 ? 2 : 1, static_cast<int>(slice.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Wait::Closed;
        if (fds[0].revents != 0) return Wait::Ready;  // readiness, or the end the next call sees
    }
}

SilkHelper::Wait SilkHelper::SendAll(std::span<const uint8_t> bytes, const Request& request) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (const Wait w = WaitFor(POLLOUT, request); w != Wait::Ready) return w;
        // MSG_DONTWAIT keeps a large stream from blocking past the deadline: send takes what fits
        // and the loop waits again. MSG_NOSIGNAL turns a dead child into an error instead of a
        // SIGPIPE, which by default would end this process.
        const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return Wait::Closed;
        sent += static_cast<size_t>(n);
    }
    return Wait::Ready;
}

SilkHelper::Wait SilkHelper::ReadExact(uint8_t* out, size_t size, const Request& request) {
    size_t got = 0;
    while (got < size) {
        if (const Wait w = WaitFor(POLLIN, request); w != Wait::Ready) return w;
        const ssize_t n = recv(m_socket, out + got, size - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return Wait::Closed;  // the helper closed its end
        got += static_cast<size_t>(n);
    }
    return Wait::Ready;
}

// Reply: u8 status | u32 LE length | payload (at most kMaxReply bytes).
SilkHelper::Wait SilkHelper::ReadReply(Reply& reply, const Request& request) {
    uint8_t head[5];
    if (const Wait w = ReadExact(head, sizeof head, request); w != Wait::Ready) return w;
    ByteReader reader(std::span<const uint8_t>(head, sizeof head));
    reply.status = reader.U8().value_or(1);
    const uint32_t length = reader.U32LE().value_or(0);
    if (length > kMaxReply) return Wait::Closed;  // not a reply of ours: the channel is out of step
    reply.payload.resize(length);
    return length > 0 ? ReadExact(reply.payload.data(), length, request) : Wait::Ready;
}

// Records why a request failed and ends the helper: at once when it overran or was cancelled
// (it is still busy), else with the usual grace.
void SilkHelper::Fail(Wait why, const std::string& closedText) {
    m_lastFailure = why;
    switch (why) {
    case Wait::TimedOut:
        m_error = "the voice decoding helper did not answer within " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_deadline).count()) + " s";
        StopLocked(true);
        break;
    case Wait::Cancelled:
        m_error = "the voice decoding was cancelled";
        StopLocked(true);
        break;
    case Wait::Closed:
    case Wait::Ready:
        m_error = closedText;
        StopLocked();
        break;
    }
}

std::optional<std::vector<int16_t>> SilkHelper::Decode(std::span<const uint8_t> stream, const CancelToken* cancel) {
    std::lock_guard lock(m_mutex);
    // Taken once before the loop, so a restart spends what is left of the same time, not a fresh
    // allowance.
    const Request request{std::chrono::steady_clock::now() + m_deadline, cancel};
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_lastFailure = Wait::Ready;
        if (!StartLocked(request)) return std::nullopt;
        // Fail always clears m_pid through StopLocked, so an id still set after a failed
        // DecodeLocked means a reply with an error status.
        if (auto samples = DecodeLocked(stream, request)) return samples;
        if (m_pid > 0) return std::nullopt;  // the helper answered with an error: no retry
        if (m_lastFailure == Wait::TimedOut || m_lastFailure == Wait::Cancelled) return std::nullopt;
    }
    return std::nullopt;
}

// Request: u32 LE length | stream.
std::optional<std::vector<int16_t>> SilkHelper::DecodeLocked(std::span<const uint8_t> stream, const Request& request) {
    // The length must fit 32 bits. It is sent low byte first: 300 is 0x012C and goes out as 2C 01
    // 00 00.
    const uint32_t size = static_cast<uint32_t>(stream.size());
    const uint8_t head[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    Reply reply;
    Wait got = SendAll(head, request);
    if (got == Wait::Ready) got = SendAll(stream, request);
    if (got == Wait::Ready) got = ReadReply(reply, request);
    if (got != Wait::Ready) {
        Fail(got, "the voice decoding helper stopped answering");
        return std::nullopt;
    }
    if (reply.status != 0) {
        m_error = "the voice decoder failed: " + std::string(reply.payload.begin(), reply.payload.end());
        return std::nullopt;
    }
    // Two bytes make one sample, so an odd last byte would be dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(reply.payload.size() / 2);
    ByteReader reader(reply.payload);
    for (auto& s : samples) s = static_cast<int16_t>(reader.U16LE().value_or(0));
    m_error.clear();
    return samples;
}
