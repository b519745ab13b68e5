// DecodeBudget: the bytes of memory that all picture decodes of the process may take at once (in
// the program: the decodes its media helpers run for it). A
// decode reserves what its decoder will need (estimated from the picture's header) before it
// decodes and gives it back when done: a reservation past the whole budget is refused; one that
// does not fit yet waits until earlier ones are given back, served in the order asked, so a large
// one is never passed over for ever. A thread holds one reservation at a time and waits on
// nothing else while it holds it, so every wait ends. Any thread; the process's budget lives as
// long as the program.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class DecodeBudget {
public:
    // The process's budget: three pictures of the largest size decoded (2^26 pixels of four
    // bytes), so that a whole picture and a decoder's working memory fit beside the other workers'
    // ordinary photos.
    static constexpr uint64_t kProcessBytes = uint64_t(768) << 20;

    // Bytes held from a budget until the reservation goes (movable, not copyable). An empty one
    // (refused, or moved from) holds nothing.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

        explicit operator bool() const { return m_budget != nullptr; }
        uint64_t Bytes() const { return m_bytes; }

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget* budget, uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
        void Release();

        DecodeBudget* m_budget = nullptr;
        uint64_t m_bytes = 0;
    };

    explicit DecodeBudget(uint64_t total) : m_total(total) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // The one budget every picture decode of the process draws on.
    static DecodeBudget& Process();

    // `bytes` from the budget, once they fit after every reservation asked before; empty at once
    // when they exceed the whole budget.
    [[nodiscard]] Reservation Reserve(uint64_t bytes);
    // `bytes` at once when they fit now and no reservation waits (none is passed over); empty
    // otherwise, without waiting.
    [[nodiscard]] Reservation TryReserve(uint64_t bytes);

    uint64_t Total() const { return m_total; }
    // Bytes reserved now, and the most reserved at once since the budget was made.
    uint64_t Held() const;
    uint64_t PeakHeld() const;
    // Reservations asked for and not yet given (waiting their turn).
    uint64_t Waiting() const;

private:
    void Give(uint64_t bytes);

    const uint64_t m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_held = 0;
    uint64_t m_peak = 0;
    uint64_t m_nextTicket = 0;  // the turn the next reservation asked for takes
    uint64_t m_serving = 0;     // the turn served next
};
