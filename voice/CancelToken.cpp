/*
 * Pairs a flag for code that asks with an eventfd for threads that wait; the flag is set first, so
 * a woken thread already finds it set.
 */
#include "CancelToken.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CancelToken::CancelToken() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
    if (m_fd >= 0) close(m_fd);
}

void CancelToken::Cancel() {
    // Later calls stop here, so the descriptor is written at most once.
    if (m_cancelled.exchange(true, std::memory_order_acq_rel)) return;
    if (m_fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);  // cannot block: counter 0 -> 1
    }
}
