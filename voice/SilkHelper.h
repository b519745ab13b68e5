// SilkHelper: the long-lived Node.js child that decodes SILK streams (voice/silk-helper, running the
// pinned silk-wasm package). Started on first use with an argument list, ended when the owner goes
// (end of input, then by its process id if it lingers). One owner per export or preview session;
// calls are serialised by a mutex, so any thread may decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

class SilkHelper {
public:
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
    // failure, with the reason in LastError(). A helper that died is started again once.
    std::optional<std::vector<int16_t>> Decode(std::span<const uint8_t> stream);
    // Starts the helper now; false (with LastError) when Node.js or the decoder package is missing.
    bool Start();
    std::string LastError() const;
    // Process id of the running helper, 0 when none (tests).
    pid_t ProcessId() const;

private:
    struct Reply {
        uint8_t status = 1;
        std::vector<uint8_t> payload;
    };
    bool StartLocked();
    void StopLocked();
    bool SendAll(std::span<const uint8_t> bytes);
    bool ReadExact(uint8_t* out, size_t size);
    std::optional<Reply> ReadReply();
    std::optional<std::vector<int16_t>> DecodeLocked(std::span<const uint8_t> stream);

    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    int m_socket = -1;
    std::string m_error;
};
