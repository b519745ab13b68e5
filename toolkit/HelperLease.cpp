/*
 * Carries requests to one borrowed helper and turns each result of its channel into an answer,
 * nothing, or a failed lease. Ask sends; Await and Poll receive and leave the result to Received,
 * which logs how a helper with a closed channel ended, while Fail kills one that may still run.
 * Once m_helper is null, later requests return at once and the destructor has nothing to give
 * back.
 */
#include "HelperLease.h"

#include "EngineLog.h"
#include "MediaHelperPool.h"
#include "MediaHelperProtocol.h"

HelperLease::HelperLease(std::string what, bool reuse) : m_what(std::move(what)), m_reuse(reuse) {
    std::string why;
    MediaHelperPool& pool = MediaHelperPool::Process();
    m_helper = reuse ? pool.Take(&why) : pool.TakePlayer(&why);
    if (!m_helper) {
        m_failed = true;
        EngineLog(m_what + ": " + why);
        return;
    }
    m_helper->CountUse();
}

HelperLease::~HelperLease() {
    if (!m_helper) return;
    if (m_reuse) MediaHelperPool::Process().Give(std::move(m_helper));
    else m_helper->Kill();  // a medium played: nothing of it is kept, and the window does not wait
}

void HelperLease::EndMedium(FrameMemory memory) {
    // The send gets at most 100 ms, so a helper that has stopped reading delays the caller no
    // longer than that; `memory` is moved to the pool only when the request was taken, and
    // otherwise is still here for Give below.
    if (m_helper && !m_reuse &&
        m_helper->Channel().Send(MediaHelperProtocol::kEndMedia, {}, Clock::now() + std::chrono::milliseconds(100)) ==
            MediaHelperChannel::Io::Done) {
        MediaHelperPool::Process().GiveEndingPlayer(std::move(m_helper), std::move(memory));
        return;
    }
    if (m_helper) m_helper->Kill();  // it may hold the memory until it has ended
    m_helper.reset();
    FrameMemory::Give(std::move(memory));
}

int HelperLease::Socket() const { return m_helper ? m_helper->Channel().Socket() : -1; }

void HelperLease::Fail(std::string_view why) {
    // A second failure does nothing, so the first reason is the one logged.
    if (!m_helper) return;
    const pid_t pid = m_helper->ProcessId();
    const std::string end = m_helper->Kill();
    EngineLog(m_what + ": the media helper (pid " + std::to_string(pid) + ") " + std::string(why) + "; it " + end);
    m_helper.reset();
    m_failed = true;
}

bool HelperLease::Ask(uint32_t kind, std::span<const uint8_t> body, int fd, std::chrono::milliseconds wait) {
    if (!m_helper) return false;
    switch (m_helper->Channel().Send(kind, body, Clock::now() + wait, fd)) {
    case MediaHelperChannel::Io::Done: return true;
    case MediaHelperChannel::Io::TimedOut: Fail("took no request for " + std::to_string(wait.count()) + " ms"); return false;
    case MediaHelperChannel::Io::Closed: break;
    }
    // A helper that closed its channel before taking the request is logged and dropped the same
    // way as one that closed it while an answer was awaited.
    Message none;
    Received(MediaHelperChannel::Io::Closed, none, true);
    return false;
}

// Needs a helper held, which the callers check first. A timeout ends the helper only with
// `timeoutFails`: Await has then seen a stall, while Poll merely found no answer yet.
std::optional<HelperLease::Message> HelperLease::Received(MediaHelperChannel::Io io, Message& message, bool timeoutFails) {
    switch (io) {
    case MediaHelperChannel::Io::Done: return std::move(message);
    case MediaHelperChannel::Io::TimedOut:
        if (timeoutFails) Fail("stalled");
        return std::nullopt;
    case MediaHelperChannel::Io::Closed: break;
    }
    const pid_t pid = m_helper->ProcessId();
    const std::string end = m_helper->Ended();
    EngineLog(m_what + ": the media helper (pid " + std::to_string(pid) + ") " + end);
    m_helper.reset();
    m_failed = true;
    return std::nullopt;
}

std::optional<HelperLease::Message> HelperLease::Await(const HelperProgress::Limits& limits) {
    if (!m_helper) return std::nullopt;
    HelperProgress progress(m_helper->ProcessId(), limits);
    Message message;
    for (;;) {
        const MediaHelperChannel::Io io = m_helper->Channel().Receive(message, Clock::now() + progress.Interval());
        // A timed-out slice only leads to another wait unless the helper has stalled, so a long
        // decode goes on within its limits.
        if (io != MediaHelperChannel::Io::TimedOut || progress.Stalled()) return Received(io, message, true);
    }
}

std::optional<HelperLease::Message> HelperLease::Poll() {
    if (!m_helper) return std::nullopt;
    Message message;
    // The deadline is already past, so this looks for an answer without waiting for one.
    return Received(m_helper->Channel().Receive(message, Clock::time_point::min()), message, false);
}
