#include "SilkHelper.h"

#include "ByteReader.h"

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
constexpr int kReplyTimeoutMs = 120000;        // one decode of the longest voice takes well under this
constexpr uint32_t kMaxReply = 512u << 20;     // far above any voice message's PCM
constexpr auto kExitGrace = std::chrono::milliseconds(2000);

std::mutex g_folderMutex;
std::filesystem::path g_folder;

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
    std::lock_guard lock(m_mutex);
    return m_pid;
}

bool SilkHelper::Start() {
    std::lock_guard lock(m_mutex);
    return StartLocked();
}

bool SilkHelper::StartLocked() {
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
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string node = NodeProgram();
    const std::string scriptText = script.string();
    std::vector<char*> argv = {const_cast<char*>(node.c_str()), const_cast<char*>(scriptText.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, node.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        m_error = "Node.js (" + node + ") cannot be started: install the package nodejs";
        return false;
    }
    m_pid = pid;
    m_socket = fds[0];
    // The helper's first reply says whether its decoder package loaded.
    const auto hello = ReadReply();
    if (!hello) {
        m_error = "the voice decoding helper did not start (is Node.js installed?)";
        StopLocked();
        return false;
    }
    if (hello->status != 0) {
        m_error = std::string(hello->payload.begin(), hello->payload.end());
        StopLocked();
        return false;
    }
    m_error.clear();
    return true;
}

void SilkHelper::StopLocked() {
    if (m_socket >= 0) {
        shutdown(m_socket, SHUT_WR);  // end of input: the helper finishes and leaves
    }
    if (m_pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(m_pid, SIGKILL);  // our own child, by its id
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
    }
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

bool SilkHelper::SendAll(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool SilkHelper::ReadExact(uint8_t* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        pollfd pfd{m_socket, POLLIN, 0};
        const int ready = poll(&pfd, 1, kReplyTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;  // timeout or error
        const ssize_t n = recv(m_socket, out + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;      // the helper closed its end
        got += static_cast<size_t>(n);
    }
    return true;
}

// Reply: u8 status | u32 LE length | payload.
std::optional<SilkHelper::Reply> SilkHelper::ReadReply() {
    uint8_t head[5];
    if (!ReadExact(head, sizeof head)) return std::nullopt;
    ByteReader reader(std::span<const uint8_t>(head, sizeof head));
    Reply reply;
    reply.status = reader.U8().value_or(1);
    const uint32_t length = reader.U32LE().value_or(0);
    if (length > kMaxReply) return std::nullopt;
    reply.payload.resize(length);
    if (length > 0 && !ReadExact(reply.payload.data(), length)) return std::nullopt;
    return reply;
}

std::optional<std::vector<int16_t>> SilkHelper::Decode(std::span<const uint8_t> stream) {
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!StartLocked()) return std::nullopt;
        if (auto samples = DecodeLocked(stream)) return samples;
        if (m_pid > 0) return std::nullopt;  // the helper answered with an error: no retry
    }
    return std::nullopt;
}

// Request: u32 LE length | stream.
std::optional<std::vector<int16_t>> SilkHelper::DecodeLocked(std::span<const uint8_t> stream) {
    const uint32_t size = static_cast<uint32_t>(stream.size());
    const uint8_t head[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    std::optional<Reply> reply;
    if (SendAll(head) && SendAll(stream)) reply = ReadReply();
    if (!reply) {
        m_error = "the voice decoding helper stopped answering";
        StopLocked();
        return std::nullopt;
    }
    if (reply->status != 0) {
        m_error = "the voice decoder failed: " + std::string(reply->payload.begin(), reply->payload.end());
        return std::nullopt;
    }
    std::vector<int16_t> samples(reply->payload.size() / 2);
    ByteReader reader(reply->payload);
    for (auto& s : samples) s = static_cast<int16_t>(reader.U16LE().value_or(0));
    m_error.clear();
    return samples;
}
