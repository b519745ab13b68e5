// The one memory budget of the process's picture decodes: a reservation past the whole budget is
// refused at once, one that does not fit waits and is served in the order asked (a large one is
// not passed over by smaller ones behind it, nor by one that only tries), many threads reserving at once never hold more than
// the budget and all finish, and a reservation gives its bytes back when it goes.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "DecodeBudget.h"
#include "TestWaits.h"

namespace {

// Waits (yielding) until the budget has `count` reservations waiting, which a thread that asks
// for one brings about at once; false past that wait (TestWaits), so that a fault fails the test
// instead of hanging it.
bool WaitForWaiting(const DecodeBudget& budget, uint64_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaits::Ms());
    while (budget.Waiting() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(DecodeBudget, ReservesWhatFitsAndRefusesWhatExceedsTheWhole) {
    const struct {
        const char* what;
        uint64_t bytes;
        bool given;
    } cases[] = {
        {"nothing", 0, true},
        {"a part", 40, true},
        {"the whole budget", 100, true},
        {"one byte past the whole budget", 101, false},
        {"far past it", uint64_t(1) << 62, false},
    };
    for (const auto& c : cases) {
        DecodeBudget budget(100);
        {
            const DecodeBudget::Reservation held = budget.Reserve(c.bytes);
            EXPECT_EQ(bool(held), c.given) << c.what;
            EXPECT_EQ(budget.Held(), c.given ? c.bytes : 0) << c.what;
            EXPECT_EQ(budget.Waiting(), 0u) << c.what;
        }
        EXPECT_EQ(budget.Held(), 0u) << c.what;
    }
}

// A reservation taken only when it fits at once: never past what is free, and never before one
// that waits its turn.
TEST(DecodeBudget, TryingTakesOnlyWhatFitsNowWithNoneWaiting) {
    DecodeBudget budget(100);
    DecodeBudget::Reservation held = budget.Reserve(60);
    EXPECT_TRUE(budget.TryReserve(40));  // given, and back at once
    EXPECT_FALSE(budget.TryReserve(41));
    std::thread waiter([&] { const DecodeBudget::Reservation big = budget.Reserve(70); });
    ASSERT_TRUE(WaitForWaiting(budget, 1));
    EXPECT_FALSE(budget.TryReserve(10)) << "would pass over the reservation waiting";
    held = {};
    waiter.join();
    EXPECT_TRUE(budget.TryReserve(100));
    EXPECT_EQ(budget.Waiting(), 0u);
    EXPECT_EQ(budget.Held(), 0u);
}

TEST(DecodeBudget, AReservationMovesAndGivesItsBytesBackOnce) {
    DecodeBudget budget(100);
    DecodeBudget::Reservation first = budget.Reserve(30);
    DecodeBudget::Reservation second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(budget.Held(), 30u);
    DecodeBudget::Reservation third = budget.Reserve(50);
    third = std::move(second);  // the 50 go back, the 30 stay held
    EXPECT_EQ(budget.Held(), 30u);
    third = {};
    EXPECT_EQ(budget.Held(), 0u);
}

// Held 60 of 100, a reservation of 80 waits; one of 30 asked after it would fit at once, but
// waits its turn: once the 60 go back both are served, the 80 first (the 30 do not fit beside
// it, so that they are served only once the 80 are told and given back).
TEST(DecodeBudget, WaitersAreServedInTheOrderAsked) {
    DecodeBudget budget(100);
    std::mutex mutex;
    std::vector<uint64_t> served;
    DecodeBudget::Reservation held = budget.Reserve(60);
    const auto reserve = [&](uint64_t bytes) {
        const DecodeBudget::Reservation r = budget.Reserve(bytes);
        std::lock_guard lock(mutex);
        served.push_back(r.Bytes());
    };
    std::thread large(reserve, 80);
    ASSERT_TRUE(WaitForWaiting(budget, 1));
    std::thread small(reserve, 30);
    const bool bothWait = WaitForWaiting(budget, 2);
    held = {};
    large.join();
    small.join();
    ASSERT_TRUE(bothWait) << "the small reservation was served before the large one asked earlier";
    EXPECT_EQ(served, (std::vector<uint64_t>{80, 30}));
    EXPECT_EQ(budget.Held(), 0u);
}

// Eight threads, each reserving sizes up to the whole budget one at a time, as the decode pools
// do: all of them finish, and no more than the budget is ever held.
TEST(DecodeBudget, ManyThreadsNeverHoldMoreThanTheBudget) {
    static constexpr uint64_t kTotal = 1000;
    DecodeBudget budget(kTotal);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t) {
        threads.emplace_back([&budget, t] {
            std::mt19937 random(t);
            std::uniform_int_distribution<uint64_t> size(0, kTotal);
            for (int i = 0; i < 400; ++i) {
                const DecodeBudget::Reservation r = budget.Reserve(size(random));
                ASSERT_TRUE(r);
                ASSERT_LE(budget.Held(), kTotal);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(budget.Held(), 0u);
    EXPECT_EQ(budget.Waiting(), 0u);
    EXPECT_LE(budget.PeakHeld(), kTotal);
    EXPECT_GT(budget.PeakHeld(), kTotal / 2);  // reservations were held side by side
}

}  // namespace
