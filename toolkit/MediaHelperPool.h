// MediaHelperPool: the program's media helpers not in use, lent one request (or one medium
// played) at a time, so that a photo grid of hundreds of thumbnails is decoded by a few
// processes. Take lends an idle helper or starts a new one; Give takes back one that answered its
// request whole (one that broke down or stalled is ended by its borrower instead, so the next
// request gets a fresh one). At most kIdle helpers wait; one that served kMaxUses requests is
// ended. Warm starts helpers ahead of need (the first screen of thumbnails); WarmPlayer starts one
// more that loads its media player ahead and waits apart, lent only to a medium played (a click on
// a video or a sound shows its first frame without that wait). A helper that played a medium
// without fault comes back ending it (GiveEndingPlayer) and is lent to the next medium before the
// prepared one, once it said it ended it: a process that played already loads and decodes the
// next far sooner than a new one. The pool ends its idle helpers when the program's singletons
// end (SharedInstances::ResetAll), else when it ends. Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FrameMemory.h"
#include "MediaHelper.h"

class MediaHelperPool {
public:
    static constexpr size_t kIdle = 4;
    static constexpr int kMaxUses = 10000;
    static constexpr size_t kEndingPlayers = 2;
    static constexpr int kMaxDropped = 1000;
    // A player helper that has not ended its medium this long after it was asked is ended (its
    // player's end takes milliseconds; Qt's player can hang in a stop asked while it plays).
    static constexpr std::chrono::milliseconds kEndingLimit{3000};

    // The program's pool.
    static MediaHelperPool& Process();

    // A helper for one request; null when none can be started (`why` says why).
    std::unique_ptr<MediaHelper> Take(std::string* why = nullptr);
    // Takes back a helper whose last request ended whole.
    void Give(std::unique_ptr<MediaHelper> helper);
    // Starts helpers until `count` wait.
    void Warm(size_t count = 1);
    // A helper to play a medium: one that ended its last medium, else the one WarmPlayer prepared
    // when it waits, else as Take.
    std::unique_ptr<MediaHelper> TakePlayer(std::string* why = nullptr);
    // Starts a helper that prepares its media player, unless one waits already (or one is ending
    // its medium within kEndingLimit).
    void WarmPlayer();
    // Takes back a helper asked to end the medium it played (EndMedia), with the frame memory it
    // was handed (kept again once the helper let go of it).
    void GiveEndingPlayer(std::unique_ptr<MediaHelper> helper, FrameMemory memory);
    // Ends every idle helper, the prepared player and the ones that played too.
    void Clear();

    size_t Idle() const;
    // Whether a helper that ended its medium waits for the next (tests).
    bool PlayerEnded();
    // Helpers started since the program began (tests, benchmarks).
    uint64_t Started() const { return m_started.load(); }

    ~MediaHelperPool();

private:
    struct EndingPlayer {
        std::unique_ptr<MediaHelper> helper;
        FrameMemory memory;
        std::chrono::steady_clock::time_point asked;
    };

    std::unique_ptr<MediaHelper> StartOne(std::string* why);
    // Moves an ending player that said it ended its medium to m_ended (what it said before is
    // dropped); the ones that broke, or passed kEndingLimit, are ended. With the lock held.
    void CollectEnded();

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<MediaHelper>> m_idle;
    std::unique_ptr<MediaHelper> m_player;
    std::vector<EndingPlayer> m_ending;  // oldest first
    std::unique_ptr<MediaHelper> m_ended;  // one that said it ended its medium, lent first
    std::atomic<uint64_t> m_started{0};
};
