// QueryWatcher: the one thread of the process that watches every bounded connection from outside,
// since a statement may spend long where no hook of SQLite runs: it interrupts (sqlite3_interrupt)
// a connection whose scan was stopped, and one whose steps took longer than they call for.
// A connection is watched from Watch until Unwatch returns, after which the watcher never touches
// it again. Shared by its owners (the bounds of the watched connections); any thread. The process's
// looks on its own thread; one made on a clock of the caller's looks only when Look is called.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A connection is charged the time its thread spent inside steps, and only that: its hooks tell
// when a step begins (Enter) and ends (Leave); each look charges a connection inside a step the
// time since the later of its step's start and the previous look, and the end of a step charges
// what no look charged of it, so a step that ended between looks is charged its own time. A look
// finds a connection past its budget, and interrupts it when it is inside a step (else its next
// statement is cut at its first look). Looks come every kBusyLook while some connection is inside
// a step or stopped, every kIdleLook otherwise, and not at all while none is watched.
class QueryWatcher {
public:
    static constexpr std::chrono::milliseconds kBusyLook{50};
    static constexpr std::chrono::milliseconds kIdleLook{500};
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    struct Connection {
        sqlite3* db = nullptr;
        const std::atomic<bool>* stop = nullptr;  // the scan's flag; null: none
        std::chrono::nanoseconds budget{};   // the time its steps may take, and
        std::chrono::nanoseconds perStep{};  // this much more for each step they ran
        std::atomic<uint64_t> steps{0};      // the steps its statements ran: written by its hooks
        // Inside a step: the time (of the watcher's clock) from which it is not charged yet, set
        // by Enter and moved on by each look; 0 outside a step.
        std::atomic<int64_t> from{0};
        std::atomic<int64_t> seen{0};    // the nanoseconds charged so far
        std::atomic<bool> spent{false};  // its steps took longer than the budget: written by the watcher
    };

    // The watcher of the process, started on first use.
    static std::shared_ptr<QueryWatcher> Shared();

    // Looks on a thread of its own, started on the first Watch, on the steady clock.
    QueryWatcher();
    // Looks only when Look is called, on the clock `now` (tests).
    explicit QueryWatcher(Now now);
    ~QueryWatcher();
    QueryWatcher(const QueryWatcher&) = delete;
    QueryWatcher& operator=(const QueryWatcher&) = delete;

    void Watch(Connection* connection);
    void Unwatch(Connection* connection);
    // The connection's thread enters a step (nothing when it is inside one), and leaves it.
    void Enter(Connection& connection) const;
    void Leave(Connection& connection) const;
    // One look at every watched connection; whether one is inside a step or stopped.
    bool Look();

    // The time the connection's steps may take so far, and the time they took.
    static std::chrono::nanoseconds Budget(const Connection& c);
    static std::chrono::nanoseconds Seen(const Connection& c);

private:
    void Run();
    bool LookLocked();
    // Now on the watcher's clock, in nanoseconds, never 0 (which means outside a step).
    int64_t Ticks() const;

    const Now m_now;
    const bool m_ownThread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Connection*> m_watched;
    bool m_quit = false;
    std::thread m_thread;
};
