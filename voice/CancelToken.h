// CancelToken: asks one request (a voice decode) to stop early. Cancel() may be called from any
// thread, any number of times; a thread waiting in poll() on Fd() wakes as soon as it is called.
// Owned by whoever started the request; it must outlive the request. Cancelled() is what a
// request asks between its steps; a test's token may hold the request at a given step.
#pragma once

#include <atomic>

class CancelToken {
public:
    CancelToken();
    virtual ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void Cancel();
    virtual bool Cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Readable once cancelled; -1 when no descriptor could be made (waiters then look at
    // Cancelled() between short waits).
    int Fd() const { return m_fd; }

private:
    std::atomic<bool> m_cancelled{false};
    int m_fd = -1;
};
