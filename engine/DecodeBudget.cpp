/*
 * Grants bytes by ticket under one mutex: Reserve sleeps until its turn comes and the bytes fit,
 * and a Reservation's release returns them through Give, which wakes the sleepers.
 */
#include "DecodeBudget.h"

#include <algorithm>
#include <utility>

DecodeBudget::Reservation::Reservation(Reservation&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)) {}

DecodeBudget::Reservation& DecodeBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // Gives back the bytes held so far before taking over the other's, or they would stay
        // counted as held.
        Release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DecodeBudget::Reservation::~Reservation() { Release(); }

void DecodeBudget::Reservation::Release() {
    if (m_budget) m_budget->Give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

DecodeBudget& DecodeBudget::Process() {
    static DecodeBudget budget(kProcessBytes);
    return budget;
}

DecodeBudget::Reservation DecodeBudget::Reserve(uint64_t bytes) {
    // Refused before a ticket is drawn: a turn that can never fit would block every later one.
    if (bytes > m_total) return {};
    std::unique_lock lock(m_mutex);
    const uint64_t turn = m_nextTicket++;
    // With a total of 100 and 70 held, a turn asking 40 waits, and a later one asking 10 waits
    // behind it.
    m_changed.wait(lock, [&] { return m_serving == turn && m_total - m_held >= bytes; });
    ++m_serving;
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    lock.unlock();
    m_changed.notify_all();  // the next turn may fit too
    return {this, bytes};
}

DecodeBudget::Reservation DecodeBudget::TryReserve(uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    // Unequal counters mean a ticket is still waiting.
    if (m_serving != m_nextTicket || bytes > m_total - m_held) return {};
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    return {this, bytes};
}

void DecodeBudget::Give(uint64_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    // Wakes all, since only the waiter whose turn it is can proceed.
    m_changed.notify_all();
}

uint64_t DecodeBudget::Held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

uint64_t DecodeBudget::PeakHeld() const {
    std::lock_guard lock(m_mutex);
    return m_peak;
}

uint64_t DecodeBudget::Waiting() const {
    std::lock_guard lock(m_mutex);
    return m_nextTicket - m_serving;
}
