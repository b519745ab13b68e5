// HelperLease: one media helper borrowed from the program's pool (MediaHelperPool) for one
// request, a picture or a medium played: the requests sent and the answers waited for, each with
// a deadline. A helper that crashed or hit its limits (its channel closed), stalled (an answer
// awaited while it uses no CPU, or too much: HelperProgress), or answered out of the protocol is ended at once (by its process id) and its end
// written to the log with what it was handed ("<what>: the media helper (pid N) ended by signal
// 8 (Floating point exception)"); the lease then holds none, and the next request gets a fresh
// helper. A lease that ended whole gives its helper back to the pool; a medium played takes a
// player helper of the pool (its player has the pool prepare the next once the medium shows), and
// gives it back only by ending the medium (EndMedium); else the helper is ended with the lease.
// Owned by one thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "FrameMemory.h"
#include "HelperProgress.h"
#include "MediaHelper.h"

class HelperLease {
public:
    using Clock = MediaHelperChannel::Clock;
    using Message = MediaHelperChannel::Message;

    // Borrows a helper (logged when none can be started); `reuse`: whether it goes back to the
    // pool at the end (false: a medium played).
    HelperLease(std::string what, bool reuse);
    ~HelperLease();
    HelperLease(const HelperLease&) = delete;
    HelperLease& operator=(const HelperLease&) = delete;

    // True while it holds a helper that has not failed.
    explicit operator bool() const { return m_helper != nullptr; }
    // The helper's channel socket (to watch for answers); -1 without one.
    int Socket() const;
    // Its process id; 0 without one.
    pid_t ProcessId() const { return m_helper ? m_helper->ProcessId() : 0; }

    // Sends a request (with the descriptor `fd`, which stays the caller's); false when the helper
    // failed (ended and logged), also for a send that does not end by `wait`.
    bool Ask(uint32_t kind, std::span<const uint8_t> body = {}, int fd = -1,
             std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    // The next answer, waited for while the helper makes progress within `limits`; nothing when
    // the helper failed or stalled (ended and logged).
    std::optional<Message> Await(const HelperProgress::Limits& limits);
    // The next answer if one has arrived whole; nothing when none has (Failed() false) or the
    // helper failed.
    std::optional<Message> Poll();
    // Names what the helper is handed now, for the log (the next of several requests).
    void Name(std::string what) { m_what = std::move(what); }
    // Ends the helper, with `why` in the log: it answered out of the protocol, or stalled.
    void Fail(std::string_view why);
    // True once the helper failed.
    bool Failed() const { return m_failed; }
    // Asks the helper that plays a medium to end it and gives it to the pool with the frame memory
    // it was handed, for the next medium once it ended this one; a helper that failed, or does not
    // take the request, is ended here and the memory kept for the next.
    void EndMedium(FrameMemory memory);

private:
    std::optional<Message> Received(MediaHelperChannel::Io io, Message& message, bool timeoutFails);

    std::string m_what;
    bool m_reuse;
    bool m_failed = false;
    std::unique_ptr<MediaHelper> m_helper;
};
