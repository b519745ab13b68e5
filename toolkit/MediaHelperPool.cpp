#include "MediaHelperPool.h"

#include "MediaHelperProtocol.h"
#include "SharedInstance.h"

MediaHelperPool& MediaHelperPool::Process() {
    static MediaHelperPool pool;
    // Its idle helpers end with the program's singletons, before the application object and what
    // the program removes at its end (a helper still starting may be writing its caches).
    static const bool registered = (SharedInstances::Register([] { Process().Clear(); }), true);
    (void)registered;
    return pool;
}

MediaHelperPool::~MediaHelperPool() { Clear(); }

std::unique_ptr<MediaHelper> MediaHelperPool::StartOne(std::string* why) {
    std::unique_ptr<MediaHelper> helper = MediaHelper::Start(why);
    if (helper) m_started.fetch_add(1);
    return helper;
}

std::unique_ptr<MediaHelper> MediaHelperPool::Take(std::string* why) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<MediaHelper> helper = std::move(m_idle.back());
            m_idle.pop_back();
            return helper;
        }
    }
    return StartOne(why);
}

void MediaHelperPool::Give(std::unique_ptr<MediaHelper> helper) {
    if (!helper || helper->Uses() >= kMaxUses) return;  // ended as it goes
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kIdle) m_idle.push_back(std::move(helper));
    // else it ends when `helper` goes, after the lock
}

void MediaHelperPool::Warm(size_t count) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_idle.size() >= std::min(count, kIdle)) return;
        }
        std::unique_ptr<MediaHelper> helper = StartOne(nullptr);
        if (!helper) return;
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(helper));
    }
}

std::unique_ptr<MediaHelper> MediaHelperPool::TakePlayer(std::string* why) {
    {
        std::lock_guard lock(m_mutex);
        if (m_player) return std::move(m_player);
    }
    return Take(why);
}

void MediaHelperPool::WarmPlayer() {
    {
        std::lock_guard lock(m_mutex);
        if (m_player) return;
    }
    std::unique_ptr<MediaHelper> helper = StartOne(nullptr);
    // A new helper takes the request into its socket's buffer: the send does not wait.
    const auto soon = MediaHelperChannel::Clock::now() + std::chrono::milliseconds(100);
    if (!helper || helper->Channel().Send(MediaHelperProtocol::kPreparePlayback, {}, soon) != MediaHelperChannel::Io::Done) return;
    std::lock_guard lock(m_mutex);
    if (!m_player) m_player = std::move(helper);
    // else another was prepared meanwhile: this one ends when `helper` goes, after the lock
}

void MediaHelperPool::Clear() {
    std::vector<std::unique_ptr<MediaHelper>> ending;
    {
        std::lock_guard lock(m_mutex);
        ending.swap(m_idle);
        if (m_player) ending.push_back(std::move(m_player));
    }
    ending.clear();  // each ends outside the lock
}

size_t MediaHelperPool::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_idle.size();
}
