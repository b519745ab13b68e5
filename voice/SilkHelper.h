// SilkHelper: the long-lived Node.js child that decodes SILK streams (voice/silk-helper, running the
// pinned silk-wasm package). Started on first use with an argument list, ended when the owner goes
// (end of input, then by its process id if it lingers). One owner per export or preview session;
// calls are serialised by a mutex, so any thread may decode. Each decode has one overall deadline
// and may be cancelled from another thread; a helper that overruns or is cancelled mid-request is
// ended at once by its process id (its reply could no longer be told apart from the next one).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

class CancelToken;

class SilkHelper {
public:
    // Longest one decode may take, from the start of the helper (when it is not running yet) to
    // the last byte of its reply.
    static constexpr std::chrono::milliseconds kDefaultDeadline{60000};

    SilkHelper();
    ~SilkHelper();
    SilkHelper(const SilkHelper&) = delete;
    SilkHelper& operator=(const SilkHelper&) = delete;

    // Folder holding silk-helper.js and its node_modules. Chosen in this order: the folder set
    // here, the environment variable RECORY_SILK_HELPER, the installed one beside the program's
    // resources (<program>/../share/recory/silk-helper), the source tree's voice/silk-helper.
    static void SetHelperFolder(const std::filesystem::path& folder);
    static std::filesystem::path HelperFolder();

    // Decodes one stream (0x02 "#!SILK_V3" + packets) to 24000 Hz mono samples; nullopt on
    // failure, with the reason in LastError(). A helper that died is started again once (within
    // the same deadline); one that overran the deadline or was cancelled through `cancel` is not.
    std::optional<std::vector<int16_t>> Decode(std::span<const uint8_t> stream, const CancelToken* cancel = nullptr);
    // Starts the helper now; false (with LastError) when Node.js or the decoder package is missing.
    bool Start();
    std::string LastError() const;
    // Process id of the running helper, 0 when none (tests).
    pid_t ProcessId() const;
    // The deadline of each following decode (tests shorten it).
    void SetDeadline(std::chrono::milliseconds deadline);

private:
    enum class Wait { Ready, TimedOut, Cancelled, Closed };
    // One request's bounds: when it must be answered, and who may cancel it.
    struct Request {
        std::chrono::steady_clock::time_point deadline;
        const CancelToken* cancel = nullptr;
    };
    struct Reply {
        uint8_t status = 1;
        std::vector<uint8_t> payload;
    };
    bool StartLocked(const Request& request);
    // Ends the helper: end of input and a short grace, or at once (`now`) when it is mid-request.
    void StopLocked(bool now = false);
    Wait WaitFor(short events, const Request& request) const;
    Wait SendAll(std::span<const uint8_t> bytes, const Request& request);
    Wait ReadExact(uint8_t* out, size_t size, const Request& request);
    Wait ReadReply(Reply& reply, const Request& request);
    void Fail(Wait why, const std::string& closedText);
    std::optional<std::vector<int16_t>> DecodeLocked(std::span<const uint8_t> stream, const Request& request);

    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    int m_socket = -1;
    std::string m_error;
    std::chrono::milliseconds m_deadline = kDefaultDeadline;
    Wait m_lastFailure = Wait::Ready;
};
