// ScanLedger: the one budget of work and time of a scan, shared by every connection on the
// backup's databases and their copies (QueryGuard), every parser and every text reader. Owned by
// the scan and shared with what holds a share of it; any thread.
//
// Each piece of work takes a share when it starts and gives back what it did not spend when it
// ends. A connection's bounds were once its own (kBaseSteps and kBaseTime, and what its bytes
// call for), so that K crafted databases cost K of them; now the base is the scan's, shared:
//   L1 a share is what its bytes call for (kStepsPerByte steps, and a second per
//      kBytesPerSecond bytes) and half of the scan's common part left, at most kBaseSteps and
//      kBaseTime of it: the common part starts at those, so that however many databases a
//      backup holds, they spend it once, and the first crafted one cannot spend the part of
//      the ones after it (each later one gets half of what is left, an honest one its bytes'
//      part whole).
//   L2 what a share did not spend goes back to the common part when it ends: honest work,
//      which spends little, leaves the common part whole for the next.
//   L3 work that is not SQL (a text reader's) counts a step for each byte it reads or
//      writes; it has no time of its own.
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

    // The common part a scan starts with: one connection's base bounds (QueryGuard).
    static Amount DefaultCommon();

    explicit ScanLedger(Amount common = DefaultCommon());
    ScanLedger(const ScanLedger&) = delete;
    ScanLedger& operator=(const ScanLedger&) = delete;

    // Rule L1: a share for work on `bytes` bytes, taken from the common part.
    Amount Take(uint64_t bytes);
    // Rule L2: what `share` did not spend of it goes back.
    void GiveBack(const Amount& share, const Amount& spent);
    // The common part left now.
    Amount CommonLeft() const;

    // A share for work that is not SQL (rule L3), given back when it goes. Made without a
    // ledger (outside a scan) it is the share a first connection on those bytes gets.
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
        uint64_t Steps() const { return m_share.steps; }
        uint64_t Left() const { return m_share.steps - m_spent; }

    private:
        std::shared_ptr<ScanLedger> m_ledger;
        Amount m_share;
        uint64_t m_spent = 0;
        bool m_spentOut = false;
    };

private:
    // The part `bytes` bytes call for alone.
    static Amount OwnPart(uint64_t bytes);

    mutable std::mutex m_mutex;
    Amount m_common;
};
