/*
 * Charges each watched connection for the time it spends inside steps and interrupts the ones that
 * overrun or were stopped. Enter stamps the start in `from`; Leave and each look move the elapsed
 * time from there into `seen`, which LookLocked compares with Budget. The list and m_quit are
 * guarded by m_mutex, while a connection's counters are atomics, so Enter and Leave take no lock.
 * Run holds the mutex through a look and gives it up only while waiting, which is when Watch and
 * Unwatch get in.
 */
#include "QueryWatcher.h"

#include <algorithm>

std::shared_ptr<QueryWatcher> QueryWatcher::Shared() {
    static const std::shared_ptr<QueryWatcher> watcher = std::make_shared<QueryWatcher>();
    return watcher;
}

QueryWatcher::QueryWatcher() : m_now(Clock::now), m_ownThread(true) {}

QueryWatcher::QueryWatcher(Now now) : m_now(std::move(now)), m_ownThread(false) {}

QueryWatcher::~QueryWatcher() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that Run cannot test m_quit, miss the change and then sleep
        // through the notification.
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void QueryWatcher::Watch(Connection* connection) {
    {
        std::lock_guard lock(m_mutex);
        m_watched.push_back(connection);
        // Started under the mutex, so two first calls cannot both start a thread; the new one
        // blocks in Run until this lock is released.
        if (m_ownThread && !m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

void QueryWatcher::Unwatch(Connection* connection) {
    std::lock_guard lock(m_mutex);
    m_watched.erase(std::remove(m_watched.begin(), m_watched.end(), connection), m_watched.end());
}

int64_t QueryWatcher::Ticks() const {
    using std::chrono::nanoseconds;
    return std::max<int64_t>(std::chrono::duration_cast<nanoseconds>(m_now().time_since_epoch()).count(), 1);
}

void QueryWatcher::Enter(Connection& c) const {
    // Only this thread sets the start of a step; the watcher only moves one on.
    if (c.from.load(std::memory_order_relaxed) == 0) c.from.store(Ticks(), std::memory_order_relaxed);
}

void QueryWatcher::Leave(Connection& c) const {
    // Taking the start and clearing it is one atomic act, so a look moves it either before this or
    // not at all. A step from 100 to 180 with a look at 150 is charged 50 there and 30 here.
    const int64_t from = c.from.exchange(0, std::memory_order_relaxed);
    if (from == 0) return;
    const int64_t now = Ticks();
    if (now > from) c.seen.fetch_add(now - from, std::memory_order_relaxed);
}

std::chrono::nanoseconds QueryWatcher::Budget(const Connection& c) {
    const uint64_t steps = c.steps.load(std::memory_order_relaxed);
    const auto most = std::chrono::nanoseconds::max() - c.budget;
    // At least 1 for the division only; with a perStep of 0 the sum below is still the plain
    // budget.
    const uint64_t perStep = uint64_t(std::max<int64_t>(c.perStep.count(), 1));
    // Divides instead of multiplying first, so a huge step count saturates rather than overflows.
    // A budget of 100 with 10 per step gives 150 after 5 steps.
    return steps > uint64_t(most.count()) / perStep ? std::chrono::nanoseconds::max()
                                                   : c.budget + c.perStep * int64_t(steps);
}

std::chrono::nanoseconds QueryWatcher::Seen(const Connection& c) {
    return std::chrono::nanoseconds(c.seen.load(std::memory_order_relaxed));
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
            continue;
        }
        // Only m_quit ends this wait early: a Watch made meanwhile does not shorten it.
        m_wake.wait_for(lock, look, [this] { return m_quit; });
        look = LookLocked() ? kBusyLook : kIdleLook;
    }
}

bool QueryWatcher::LookLocked() {
    const int64_t now = Ticks();
    bool busy = false;
    for (Connection* c : m_watched) {
        const bool stopped = c->stop && c->stop->load(std::memory_order_relaxed);
        // The step it is inside is charged from the later of its start and the previous look; a
        // step that ends before the exchange charges itself (Leave), never the same time twice.
        int64_t from = c->from.load(std::memory_order_relaxed);
        // Kept before the exchange, which overwrites `from` when it fails.
        const bool inside = from != 0;
        if (inside && now > from && c->from.compare_exchange_strong(from, now, std::memory_order_relaxed))
            c->seen.fetch_add(now - from, std::memory_order_relaxed);
        if (Seen(*c) > Budget(*c)) c->spent.store(true, std::memory_order_relaxed);
        // Safe on another thread; the connection cannot close before Unwatch, which waits for
        // this look to end.
        if (stopped || (inside && c->spent.load(std::memory_order_relaxed))) sqlite3_interrupt(c->db);
        // An interrupt does not reach statements started after it, so a stopped connection keeps
        // the short interval and is interrupted again at each look.
        busy = busy || inside || stopped;
    }
    return busy;
}
