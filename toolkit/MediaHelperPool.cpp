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

void MediaHelperPool::CollectEnded() {
    for (auto it = m_ending.begin(); it != m_ending.end() && !m_ended;) {
        // What it told of the medium before its end is dropped; a helper that tells without end is
        // not waited for (kMaxDropped at a look).
        MediaHelperChannel::Message message;
        MediaHelperChannel::Io io;
        int dropped = 0;
        while ((io = it->helper->Channel().Receive(message, MediaHelperChannel::Clock::time_point::min())) ==
                   MediaHelperChannel::Io::Done &&
               message.kind != MediaHelperProtocol::kMediaEnded && ++dropped < kMaxDropped) {
        }
        if (io == MediaHelperChannel::Io::TimedOut && std::chrono::steady_clock::now() - it->asked < kEndingLimit) {
            ++it;  // still ending
            continue;
        }
        EndingPlayer ended = std::move(*it);
        it = m_ending.erase(it);
        if (io == MediaHelperChannel::Io::Done && message.kind == MediaHelperProtocol::kMediaEnded && message.size == 0)
            m_ended = std::move(ended.helper);
        else
            ended.helper->Kill();  // broke down as it ended, hangs, or said more than the protocol does
        FrameMemory::Give(std::move(ended.memory));
    }
}

std::unique_ptr<MediaHelper> MediaHelperPool::TakePlayer(std::string* why) {
    {
        std::lock_guard lock(m_mutex);
        CollectEnded();
        if (m_ended) return std::move(m_ended);
        if (m_player) return std::move(m_player);
    }
    return Take(why);
}

void MediaHelperPool::WarmPlayer() {
    {
        std::lock_guard lock(m_mutex);
        if (m_player || m_ended) return;
        const auto now = std::chrono::steady_clock::now();
        for (const EndingPlayer& ending : m_ending)
            if (now - ending.asked < kEndingLimit) return;  // it will serve the next medium
    }
    std::unique_ptr<MediaHelper> helper = StartOne(nullptr);
    // A new helper takes the request into its socket's buffer: the send does not wait.
    const auto soon = MediaHelperChannel::Clock::now() + std::chrono::milliseconds(100);
    if (!helper || helper->Channel().Send(MediaHelperProtocol::kPreparePlayback, {}, soon) != MediaHelperChannel::Io::Done) return;
    std::lock_guard lock(m_mutex);
    if (!m_player) m_player = std::move(helper);
    // else another was prepared meanwhile: this one ends when `helper` goes, after the lock
}

void MediaHelperPool::GiveEndingPlayer(std::unique_ptr<MediaHelper> helper, FrameMemory memory) {
    if (!helper || helper->Uses() >= kMaxUses) {
        if (helper) helper->Kill();
        return FrameMemory::Give(std::move(memory));
    }
    std::vector<EndingPlayer> ended;
    {
        std::lock_guard lock(m_mutex);
        m_ending.push_back({std::move(helper), std::move(memory), std::chrono::steady_clock::now()});
        while (m_ending.size() > kEndingPlayers) {
            ended.push_back(std::move(m_ending.front()));
            m_ending.erase(m_ending.begin());
        }
    }
    for (EndingPlayer& player : ended) {
        player.helper->Kill();
        FrameMemory::Give(std::move(player.memory));
    }
}

void MediaHelperPool::Clear() {
    std::vector<std::unique_ptr<MediaHelper>> ending;
    std::vector<EndingPlayer> players;
    {
        std::lock_guard lock(m_mutex);
        ending.swap(m_idle);
        if (m_player) ending.push_back(std::move(m_player));
        if (m_ended) ending.push_back(std::move(m_ended));
        players.swap(m_ending);
    }
    ending.clear();  // each ends outside the lock
    for (EndingPlayer& player : players) player.helper->Kill();
}

bool MediaHelperPool::PlayerEnded() {
    std::lock_guard lock(m_mutex);
    CollectEnded();
    return m_ended != nullptr;
}

size_t MediaHelperPool::Idle() const {
    std::lock_guard lock(m_mutex);
    return m_idle.size();
}
