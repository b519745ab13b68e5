#include "ScanLedger.h"

#include "QueryGuard.h"
#include "QueryWatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr uint64_t kMiB = 1 << 20;

// A share that spends all it was given.
void SpendAll(ScanLedger& ledger, uint64_t bytes) {
    const ScanLedger::Share share = ledger.Take(bytes);
    ledger.GiveBack(share, share.Total());
}

}  // namespace

// Every share has a floor of its own, its bytes' part rounded up and never less than the watcher
// can tell, whatever others spent of the common part or hold of it: a database under 1 MiB after
// crafted databases spent the common part, one opened while a thousand others hold their shares,
// one whose size is not known. Before, the part of a database under 1 MiB was 0 s, and one after
// the common part was spent had no time at all.
TEST(ScanLedger, EveryShareKeepsAFloorWhateverOthersSpentOrHold) {
    struct Case {
        const char* what;
        std::function<void(ScanLedger&, std::vector<ScanLedger::Share>&)> before;
        uint64_t bytes;
        nanoseconds time;  // its floor
        uint64_t steps;
    };
    const auto crafted = [](ScanLedger& ledger, std::vector<ScanLedger::Share>&) {
        for (int i = 0; i < 8; ++i) SpendAll(ledger, 1'300'000);
    };
    const Case cases[] = {
        {"64 KiB, after eight crafted databases spent the common part", crafted, 64 << 10, seconds(1),
         100 * (64 << 10)},
        {"1 MiB and a byte, after them", crafted, kMiB + 1, seconds(2), 100 * (kMiB + 1)},
        {"64 KiB, while a thousand others hold their shares",
         [](ScanLedger& ledger, std::vector<ScanLedger::Share>& held) {
             for (int i = 0; i < 1000; ++i) held.push_back(ledger.Take(64 << 10));
         },
         64 << 10, seconds(1), 100 * (64 << 10)},
        {"no bytes known, after the crafted ones", crafted, 0, QueryWatcher::kIdleLook, uint64_t(kStepsPerCheck)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanLedger ledger;
        std::vector<ScanLedger::Share> held;
        c.before(ledger, held);
        const ScanLedger::Share share = ledger.Take(c.bytes);
        EXPECT_EQ(share.floor.time, c.time);
        EXPECT_EQ(share.floor.steps, c.steps);
        EXPECT_GE(share.Total().time, c.time);
        EXPECT_GE(share.Total().steps, c.steps);
    }
}

// Crafted databases cost their floors and the common part once, however many honest ones come
// between them: an honest share that spends within its floor gives its part of the common part
// back whole and adds nothing to it, and a share that spends past its floor pays only the rest
// from its part. Before, an honest share gave back what it did not spend of its bytes' part too,
// so that a hundred honest databases of 1 MiB before each let eight crafted ones take 248 s, the
// common part eight times over.
TEST(ScanLedger, CraftedSharesCostTheirFloorsAndTheCommonPartOnce) {
    ScanLedger ledger;
    const ScanLedger::Amount start = ledger.CommonLeft();
    nanoseconds crafted{0}, floors{0};
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 100; ++i) {
            const ScanLedger::Share honest = ledger.Take(kMiB);
            ledger.GiveBack(honest, {honest.floor.steps / 2, honest.floor.time / 2});
        }
        EXPECT_EQ(ledger.CommonLeft().time, start.time - crafted + floors);
        const ScanLedger::Share share = ledger.Take(1'300'000);
        ledger.GiveBack(share, share.Total());
        crafted += share.Total().time;
        floors += seconds(2);
    }
    EXPECT_LE(crafted, floors + start.time);
    EXPECT_EQ(ledger.CommonLeft().time, start.time - (crafted - floors));

    // Past its floor by a second: its part pays that second, and gives back the rest.
    ScanLedger second;
    const ScanLedger::Share share = second.Take(kMiB);
    second.GiveBack(share, {share.floor.steps, share.floor.time + seconds(1)});
    EXPECT_EQ(second.CommonLeft().time, start.time - seconds(1));
    EXPECT_EQ(second.CommonLeft().steps, start.steps);
}

// A text reader's share has the steps its bytes call for after the common part is spent, and its
// time, which it never spends, goes back whole.
TEST(ScanLedger, ATextReadersShareKeepsItsFloorOfSteps) {
    const auto ledger = std::make_shared<ScanLedger>();
    for (int i = 0; i < 64; ++i) SpendAll(*ledger, 1'300'000);
    const ScanLedger::Amount left = ledger->CommonLeft();
    {
        ScanLedger::WorkShare work(ledger, 4096);
        EXPECT_GE(work.Steps(), 100u * 4096);
        EXPECT_TRUE(work.Spend(100 * 4096));
    }
    EXPECT_EQ(ledger->CommonLeft().time, left.time);
    EXPECT_EQ(ledger->CommonLeft().steps, left.steps);
}
