#include "QueryWatcher.h"

#include <algorithm>

std::shared_ptr<QueryWatcher> QueryWatcher::Shared() {
    static const std::shared_ptr<QueryWatcher> watcher = std::make_shared<QueryWatcher>();
    return watcher;
}

QueryWatcher::QueryWatcher() : m_now(Clock::now), m_ownThread(true), m_last(m_now()) {}

QueryWatcher::QueryWatcher(Now now) : m_now(std::move(now)), m_ownThread(false), m_last(m_now()) {}

QueryWatcher::~QueryWatcher() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void QueryWatcher::Watch(Connection* connection) {
    {
        std::lock_guard lock(m_mutex);
        m_watched.push_back(connection);
        if (m_ownThread && !m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

void QueryWatcher::Unwatch(Connection* connection) {
    std::lock_guard lock(m_mutex);
    m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), connection), m_watched.end());
}

std::chrono::nanoseconds QueryWatcher::Budget(const Connection& c) {
    const uint64_t steps = c.steps.load(std::memory_order_relaxed);
    const auto most = std::chrono::nanoseconds::max() - c.budget;
    const uint64_t perStep = uint64_t(std::max<int64_t>(c.perStep.count(), 1));
    return steps > uint64_t(most.count()) / perStep ? std::chrono::nanoseconds::max()
                                                   : c.budget + c.perStep * int64_t(steps);
}

bool QueryWatcher::Look() {
    std::lock_guard lock(m_mutex);
    return LookLocked();
}

void QueryWatcher::Run() {
    std::unique_lock lock(m_mutex);
    std::chrono::milliseconds look = kIdleLook;
    while (!m_quit) {
        if (m_watched.empty()) {
            m_wake.wait(lock, [this] { return m_quit || !m_watched.empty(); });
            m_last = m_now();
            continue;
        }
        m_wake.wait_for(lock, look, [this] { return m_quit; });
        look = LookLocked() ? kBusyLook : kIdleLook;
    }
}

bool QueryWatcher::LookLocked() {
    const Clock::time_point now = m_now();
    const auto since = now - m_last;
    m_last = now;
    bool busy = false;
    for (Connection* c : m_watched) {
        const bool stopped = c->stop && c->stop->load(std::memory_order_relaxed);
        const bool inside = c->inside.load(std::memory_order_relaxed);
        if (inside) {
            c->seen += since;
            if (c->seen > Budget(*c)) c->spent.store(true, std::memory_order_relaxed);
        }
        // Safe on another thread; the connection cannot close before Unwatch, which waits for
        // this look to end.
        if (stopped || (inside && c->spent.load(std::memory_order_relaxed))) sqlite3_interrupt(c->db);
        busy = busy || inside || stopped;
    }
    return busy;
}
