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

// The time is sampled: each look adds the time since the previous look to every connection whose
// thread is inside a step then (as its hooks tell): every kBusyLook while some connection is inside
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
        std::atomic<bool> inside{false};     // its thread is inside a step: written by its hooks
        std::atomic<bool> spent{false};   // its steps took longer than the budget: written by the watcher
        std::chrono::nanoseconds seen{};  // the watcher's own: the time it saw the thread inside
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
    // One look at every watched connection; whether one is inside a step or stopped.
    bool Look();

    // The time the connection's steps may take so far.
    static std::chrono::nanoseconds Budget(const Connection& c);

private:
    void Run();
    bool LookLocked();

    const Now m_now;
    const bool m_ownThread;
    std::mutex m_mutex;
    Clock::time_point m_last;  // the previous look
    std::condition_variable m_wake;
    std::vector<Connection*> m_watched;
    bool m_quit = false;
    std::thread m_thread;
};
