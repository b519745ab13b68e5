// QueryWatcher: the one thread of the process that watches every bounded connection from outside,
// since a statement may spend long where no hook of SQLite runs: it interrupts (sqlite3_interrupt)
// a connection whose scan was stopped, and one whose steps took longer than they call for.
// A connection is watched from Watch until Unwatch returns, after which the watcher never touches
// it again. Shared by its owners (the bounds of the watched connections); any thread.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

    QueryWatcher() = default;
    ~QueryWatcher();
    QueryWatcher(const QueryWatcher&) = delete;
    QueryWatcher& operator=(const QueryWatcher&) = delete;

    void Watch(Connection* connection);
    void Unwatch(Connection* connection);

    // The time the connection's steps may take so far.
    static std::chrono::nanoseconds Budget(const Connection& c);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Connection*> m_watched;
    bool m_quit = false;
    std::thread m_thread;
};
