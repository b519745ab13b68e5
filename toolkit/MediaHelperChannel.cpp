/*
 * Carries messages over a stream socket, each an 8-byte head and a body, with an open descriptor
 * beside it if wanted. Send and SendFramed both end in Write, which repeats partial sends until
 * all is out or the deadline passes. Receive calls ReadSome until m_pending is whole; how far it
 * got is kept in the object, so a call that timed out is resumed by the next one. A failure that
 * could leave the two ends disagreeing on where a message starts sets m_broken, after which
 * sending and receiving answer Closed.
 */
#include "MediaHelperChannel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr int kMaxDescriptors = 4;  // room to see (and close) more than the one a message may carry

// Most significant byte first: 258 is written as 00 00 01 02.
void PutBe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}
uint32_t Be32(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

// Waits until the socket is ready for `events` or the deadline passes; false when it passed.
bool WaitReady(int socket, short events, MediaHelperChannel::Clock::time_point deadline) {
    for (;;) {
        const auto now = MediaHelperChannel::Clock::now();
        if (deadline <= now) return false;
        // Rounded up, since 0.3 ms cut down to 0 would make poll return at once and this loop spin
        // until the deadline. The cap below keeps a distant deadline within poll's int.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{socket, events, 0};
        const int r = poll(&p, 1, int(std::min<long long>(left, INT_MAX)));
        if (r > 0) return true;
        if (r == 0) continue;  // the deadline is looked at again
        if (errno != EINTR) return true;  // the read or send that follows tells what is wrong
    }
}

}  // namespace

MediaHelperChannel::MediaHelperChannel(UniqueFd socket, size_t maxBody, bool takesDescriptors)
    : m_socket(std::move(socket)), m_maxBody(maxBody), m_takesDescriptors(takesDescriptors) {}

// Refuses a length that 32 bits cannot hold, before anything is written, instead of sending a
// shortened one.
bool MediaHelperChannel::PutHead(uint8_t* at, uint32_t kind, size_t length) {
    // A head of 8 bytes: the kind and the body's length, big-endian.
    if (length > UINT32_MAX) return false;
    PutBe32(at, kind);
    PutBe32(at + 4, uint32_t(length));
    return true;
}

MediaHelperChannel::Io MediaHelperChannel::Send(uint32_t kind, std::span<const uint8_t> body, Clock::time_point deadline,
                                                int fd, std::span<const uint8_t> more) {
    uint8_t head[kHeadBytes];
    // Too long a body also answers Closed, but nothing was sent and m_broken stays as it was.
    if (!PutHead(head, kind, body.size() + more.size())) return Io::Closed;
    const std::span<const uint8_t> pieces[3] = {{head, kHeadBytes}, body, more};
    return Write(pieces, fd, deadline);
}

// Appends, so several messages can be gathered in one buffer and handed to SendFramed together.
// When it returns false, `out` is unchanged.
bool MediaHelperChannel::Frame(std::vector<uint8_t>& out, uint32_t kind, std::span<const uint8_t> body,
                               std::span<const uint8_t> more) {
    uint8_t head[kHeadBytes];
    if (!PutHead(head, kind, body.size() + more.size())) return false;
    out.insert(out.end(), head, head + kHeadBytes);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), more.begin(), more.end());
    return true;
}

MediaHelperChannel::Io MediaHelperChannel::SendFramed(std::span<const uint8_t> messages, Clock::time_point deadline) {
    const std::span<const uint8_t> pieces[1] = {messages};
    return Write(pieces, -1, deadline);
}

MediaHelperChannel::Io MediaHelperChannel::Write(std::span<const std::span<const uint8_t>> pieces, int fd,
                                                 Clock::time_point deadline) {
    constexpr size_t kMostPieces = 3;
    if (m_broken || !m_socket.Valid() || pieces.size() > kMostPieces) return Io::Closed;
    size_t total = 0;
    for (const std::span<const uint8_t>& piece : pieces) total += piece.size();
    size_t sent = 0;
    // With no descriptor to pass this starts true, and no control data is attached.
    bool descriptorSent = fd < 0;
    while (sent < total) {
        iovec parts[kMostPieces];
        // Builds the list anew from what is still unsent. With pieces of 8, 100 and 50 bytes and
        // 20 sent, the first is skipped, the second starts at byte 12 with 88 left, and the third
        // goes whole. Empty pieces drop out here too.
        size_t count = 0, skip = sent;
        for (const std::span<const uint8_t>& piece : pieces) {
            if (skip >= piece.size()) {
                skip -= piece.size();
                continue;
            }
            parts[count++] = {const_cast<uint8_t*>(piece.data()) + skip, piece.size() - skip};
            skip = 0;
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        if (!descriptorSent) {
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
        }
        // MSG_NOSIGNAL turns a vanished reader into an error instead of a SIGPIPE that could end
        // the process; MSG_DONTWAIT makes a full buffer return, so that waiting is left to
        // WaitReady and its deadline.
        const ssize_t n = sendmsg(m_socket.Get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            // The descriptor travels with the first bytes accepted; attaching it again to the rest
            // would deliver it twice.
            descriptorSent = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitReady(m_socket.Get(), POLLOUT, deadline)) continue;
            // A message cut in the middle would have its remaining bytes confused with the next
            // head. If nothing went out, the channel can still be used.
            m_broken = sent > 0;  // rule F4
            return Io::TimedOut;
        }
        m_broken = true;
        return Io::Closed;
    }
    return Io::Done;
}

bool MediaHelperChannel::TakeDescriptors(const msghdr& header) {
    bool kept = true;
    if (header.msg_flags & MSG_CTRUNC) kept = false;  // rule F2: the kernel dropped some
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&header), c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The control length counts its own header, so that is taken off before dividing by the
        // size of a descriptor.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            // Owned before it is judged, so a refused descriptor is closed at the end of its turn.
            // The loop goes on after a refusal, or the ones behind it would stay open.
            UniqueFd received(fd);
            if (!m_takesDescriptors || m_pending.fd.Valid()) {
                kept = false;  // rule F2: closed as it goes
                continue;
            }
            m_pending.fd = std::move(received);
        }
    }
    return kept;
}

// Makes one read, of the head or of the body. Receive calls it only while the message is
// incomplete, so `wanted` is above 0 and a result of 0 bytes does mean the end of the stream.
bool MediaHelperChannel::ReadSome(bool* wouldBlock) {
    *wouldBlock = false;
    const bool inHead = m_headRead < kHeadBytes;
    uint8_t* target = inHead ? m_head + m_headRead : m_pending.body.get() + m_bodyRead;
    // Asks for no more than this head or body lacks, which leaves the next message's bytes in the
    // socket.
    const size_t wanted = inHead ? kHeadBytes - m_headRead : m_pending.size - m_bodyRead;
    iovec part{target, wanted};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t n = recvmsg(m_socket.Get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            *wouldBlock = errno != EINTR;
            return true;
        }
        return false;
    }
    // Comes before the other checks, so that descriptors already received get an owner whatever
    // follows.
    if (!TakeDescriptors(message)) return false;
    if (n == 0) return false;  // the other end is gone
    if (!inHead) {
        m_bodyRead += size_t(n);
        return true;
    }
    m_headRead += size_t(n);
    if (m_headRead < kHeadBytes) return true;
    m_pending.kind = Be32(m_head);
    m_pending.size = Be32(m_head + 4);
    // The length is the other end's word, so it is held to the limit before memory is allocated
    // for it.
    if (m_pending.size > m_maxBody) return false;  // rule F1
    if (m_pending.size > 0) {
        m_pending.body = MessageBody::Allocate(m_pending.size);
        if (!m_pending.body) return false;
    }
    return true;
}

MediaHelperChannel::Io MediaHelperChannel::Receive(Message& out, Clock::time_point deadline) {
    for (;;) {
        if (m_broken || !m_socket.Valid()) return Io::Closed;
        // Also true right after the head of a message without a body, as both counts are then 0.
        // Starting m_pending and the counters afresh readies them for the next message.
        if (m_headRead == kHeadBytes && m_bodyRead == m_pending.size) {
            out = std::move(m_pending);
            m_pending = Message();
            m_headRead = m_bodyRead = 0;
            return Io::Done;
        }
        bool wouldBlock = false;
        if (!ReadSome(&wouldBlock)) {
            m_broken = true;
            return Io::Closed;
        }
        // Waits only when the socket is empty: bytes already there are read even past the
        // deadline, and an interrupted read is simply tried again.
        if (wouldBlock && !WaitReady(m_socket.Get(), POLLIN, deadline)) return Io::TimedOut;
    }
}

// A message begun counts as waiting. Otherwise poll looks without blocking, and it also reports a
// hang-up, so true can mean that Receive will answer Closed.
bool MediaHelperChannel::Waiting() const {
    if (m_headRead > 0) return true;
    pollfd p{m_socket.Get(), POLLIN, 0};
    return !m_broken && m_socket.Valid() && poll(&p, 1, 0) > 0;
}

// Ends both directions but keeps the descriptor open; the other end then reads the end of the
// stream.
void MediaHelperChannel::Shutdown() {
    if (m_socket.Valid()) shutdown(m_socket.Get(), SHUT_RDWR);
}
