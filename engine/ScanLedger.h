// ScanLedger: the one budget of work and time of a scan, shared by every connection on the
// backup's databases and their copies (QueryGuard), every parser and every text reader. Owned by
// the scan and shared with what holds a share of it; any thread.
//
// Each piece of work takes a share when it starts and gives back what it did not spend when it
// ends. A connection's bounds were once its own (kBaseSteps and kBaseTime, and what its bytes
// call for), so that K crafted databases cost K of them; now the base is the scan's, shared:
//   L1 a share is a floor of its own and a part of the scan's common part. The floor is what its
//      bytes call for: kStepsPerByte steps a byte, and a second per kBytesPerSecond bytes rounded
//      up, never less than the watcher can tell (kStepsPerCheck steps, QueryWatcher::kIdleLook);
//      nothing is taken from the common part for it, so however much others spent, and however
//      many shares are out, each piece of work has its floor. The part is half of the common part
//      left, at most kBaseSteps and kBaseTime: the common part starts at those, so that however
//      many databases a backup holds they spend it once, and K crafted ones cost their K floors
//      and the common part, the first of them not the part of the ones after it.
//   L2 a share spends its floor first, and its part of the common part only past it; what it did
//      not spend of that part goes back to the common part when it ends (what it did not spend of
//      its floor does not: the common part never grows past what it started with). Honest work,
//      which spends within its floor, leaves the common part whole for the next.
//   L3 work that is not SQL (a text reader's) counts a step for each byte it reads or writes; it
//      has no time of its own, and its share's time goes back whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

class ScanLedger {
public:
    struct Amount {
        uint64_t steps = 0;
        std::chrono::nanoseconds time{0};
    };
    // Rule L1.
    struct Share {
        Amount floor;   // its own
        Amount common;  // its part of the common part
        Amount Total() const;
    };

    // The common part a scan starts with: one connection's base bounds (QueryGuard).
    static Amount DefaultCommon();
    // Rule L1: the floor of work on `bytes` bytes.
    static Amount Floor(uint64_t bytes);
    // The bounds of work on `bytes` bytes outside a scan: its floor and the base of its own.
    static Amount Alone(uint64_t bytes);

    explicit ScanLedger(Amount common = DefaultCommon());
    ScanLedger(const ScanLedger&) = delete;
    ScanLedger& operator=(const ScanLedger&) = delete;

    // Rule L1: a share for work on `bytes` bytes: its floor, and a part taken from the common part.
    Share Take(uint64_t bytes);
    // Rule L2: what `share` did not spend of its part of the common part goes back.
    void GiveBack(const Share& share, const Amount& spent);
    // The common part left now.
    Amount CommonLeft() const;

    // A share for work that is not SQL (rule L3), given back when it goes. Made without a
    // ledger (outside a scan) it is the steps of work on those bytes alone.
    class WorkShare {
    public:
        WorkShare(std::shared_ptr<ScanLedger> ledger, uint64_t bytes);
        ~WorkShare();
        WorkShare(const WorkShare&) = delete;
        WorkShare& operator=(const WorkShare&) = delete;

        // Whether `steps` fit in what is left.
        bool Affords(uint64_t steps) const { return !m_spentOut && steps <= Left(); }
        // Counts `steps` as spent when they fit in what is left; false (nothing spent, and
        // every later call false too) otherwise.
        bool Spend(uint64_t steps);
        bool Spent() const { return m_spentOut; }
        uint64_t Steps() const { return m_steps; }
        uint64_t Left() const { return m_steps - m_spent; }

    private:
        std::shared_ptr<ScanLedger> m_ledger;
        Share m_share;
        uint64_t m_steps = 0;
        uint64_t m_spent = 0;
        bool m_spentOut = false;
    };

private:
    mutable std::mutex m_mutex;
    Amount m_common;
};
