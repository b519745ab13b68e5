// MediaHelperChannel: the framing between the program and a media helper over one connected Unix
// stream socket, the same on both ends. A message:
//   offset | size   | meaning
//   0      | 4      | kind (big-endian)
//   4      | 4      | length of the body (big-endian)
//   8      | length | body
// A descriptor travels (SCM_RIGHTS) with the bytes of the message that carries it.
// Rules: F1. a length past the receiver's limit breaks the channel; F2. so does a descriptor that
// the receiver takes none of (the program takes none from a helper), a second one in a message,
// or one the kernel had to cut; F3. every send and wait ends at its deadline (a deadline already
// past reads only what has arrived); F4. a send or a read cut off in the middle of a message
// leaves the channel out of step: its owner ends the helper. Owns the socket; one thread at a
// time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "MessageBody.h"
#include "UniqueFd.h"

class MediaHelperChannel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kHeadBytes = 8;

    struct Message {
        uint32_t kind = 0;
        MessageBody::Owner body;
        size_t size = 0;
        UniqueFd fd;
        std::span<const uint8_t> Body() const { return {body.get(), size}; }
    };
    enum class Io {
        Done,      // sent, or a whole message received
        TimedOut,  // the deadline came first
        Closed,    // the other end is gone, or broke a rule (F1, F2)
    };

    // `maxBody`: the longest body taken (rule F1); `takesDescriptors`: whether a message may
    // carry one (rule F2).
    MediaHelperChannel(UniqueFd socket, size_t maxBody, bool takesDescriptors);

    int Socket() const { return m_socket.Get(); }
    // Sends one message whose body is `body` followed by `more`, with the descriptor `fd` when it
    // is not -1 (it stays the caller's).
    Io Send(uint32_t kind, std::span<const uint8_t> body, Clock::time_point deadline, int fd = -1,
            std::span<const uint8_t> more = {});
    // Appends the message Send would send (without a descriptor) to `out`, to be sent with others
    // in one go (SendFramed); false when it is too long for a message.
    static bool Frame(std::vector<uint8_t>& out, uint32_t kind, std::span<const uint8_t> body,
                      std::span<const uint8_t> more = {});
    Io SendFramed(std::span<const uint8_t> messages, Clock::time_point deadline);
    // Waits for the next whole message until the deadline; a message begun and not finished is
    // kept for the next call.
    Io Receive(Message& out, Clock::time_point deadline);
    // Whether the next message, or the rest of one, can be read now without waiting.
    bool Waiting() const;
    // Ends both directions; the other end reads the end of the stream.
    void Shutdown();

private:
    // One read into the part of the message still missing; false when the other end is gone or
    // broke a rule.
    bool ReadSome(bool* wouldBlock);
    bool TakeDescriptors(const struct msghdr& header);
    // Writes a message's head at `at`; false when `length` is too long for a message.
    static bool PutHead(uint8_t* at, uint32_t kind, size_t length);
    // Sends the pieces' bytes in order, the descriptor `fd` (when not -1) with the first.
    Io Write(std::span<const std::span<const uint8_t>> pieces, int fd, Clock::time_point deadline);

    UniqueFd m_socket;
    size_t m_maxBody;
    bool m_takesDescriptors;
    uint8_t m_head[kHeadBytes] = {};
    size_t m_headRead = 0;
    Message m_pending;
    size_t m_bodyRead = 0;
    bool m_broken = false;
};
