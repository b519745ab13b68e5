/*
 * Shares out a budget of steps and time among pieces of work. Take grants a floor sized by the
 * bytes plus a loan from the common pool, and GiveBack returns the unused part of the loan. The
 * pool is changed only under m_mutex, and sums stop at the maximum instead of wrapping. WorkShare
 * pairs the two calls through its constructor and destructor.
 */
#include "ScanLedger.h"

#include "QueryGuard.h"
#include "QueryWatcher.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr auto kMaxTime = std::chrono::nanoseconds::max();

uint64_t Sum(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
// b must not be negative, or kMaxTime - b would itself overflow.
std::chrono::nanoseconds Sum(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
    return a > kMaxTime - b ? kMaxTime : a + b;
}

}  // namespace

ScanLedger::Amount ScanLedger::DefaultCommon() {
    return {kBaseSteps, std::chrono::duration_cast<std::chrono::nanoseconds>(kBaseTime)};
}

ScanLedger::Amount ScanLedger::Share::Total() const {
    return {Sum(floor.steps, common.steps), Sum(floor.time, common.time)};
}

ScanLedger::Amount ScanLedger::Floor(uint64_t bytes) {
    const uint64_t steps = bytes > kMax / kStepsPerByte ? kMax : bytes * kStepsPerByte;
    // A second for every kBytesPerSecond bytes begun, at most a century (none).
    constexpr uint64_t kCentury = 100ull * 365 * 24 * 3600;
    const uint64_t seconds = bytes / kBytesPerSecond + (bytes % kBytesPerSecond != 0);
    // The cap keeps the conversion to nanoseconds in range: a century is about 3.2e18, below the
    // limit of about 9.2e18.
    const std::chrono::nanoseconds time = std::chrono::seconds(std::min(seconds, kCentury));
    return {std::max<uint64_t>(steps, kStepsPerCheck),
            std::max<std::chrono::nanoseconds>(time, QueryWatcher::kIdleLook)};
}

ScanLedger::Amount ScanLedger::Alone(uint64_t bytes) {
    const Amount floor = Floor(bytes);
    const Amount base = DefaultCommon();
    return {Sum(floor.steps, base.steps), Sum(floor.time, base.time)};
}

ScanLedger::ScanLedger(Amount common) : m_common(common) {}

ScanLedger::Share ScanLedger::Take(uint64_t bytes) {
    Share share{Floor(bytes), {}};
    std::lock_guard lock(m_mutex);
    const Amount base = DefaultCommon();
    // At most half of what is left is lent: a pool of 100 steps lends at most 50, then 25, then
    // 12.
    share.common = {std::min(m_common.steps / 2, base.steps), std::min(m_common.time / 2, base.time)};
    m_common.steps -= share.common.steps;
    m_common.time -= share.common.time;
    return share;
}

void ScanLedger::GiveBack(const Share& share, const Amount& spent) {
    // Rule L2: the floor is spent first.
    const uint64_t pastSteps = spent.steps - std::min(spent.steps, share.floor.steps);
    const auto spentTime = std::max(spent.time, std::chrono::nanoseconds(0));
    const auto pastTime = spentTime - std::min(spentTime, share.floor.time);
    // With a floor of 10, a loan of 50 and 30 spent, 20 came from the loan and 30 go back;
    // spending 60 or more returns 0.
    const uint64_t steps = share.common.steps - std::min(share.common.steps, pastSteps);
    const auto time = share.common.time - std::min(share.common.time, pastTime);
    std::lock_guard lock(m_mutex);
    m_common.steps = Sum(m_common.steps, steps);
    m_common.time = Sum(m_common.time, time);
}

ScanLedger::Amount ScanLedger::CommonLeft() const {
    std::lock_guard lock(m_mutex);
    return m_common;
}

// m_ledger must be initialised before m_share, which reads the member and not the moved-from
// parameter.
ScanLedger::WorkShare::WorkShare(std::shared_ptr<ScanLedger> ledger, uint64_t bytes)
    : m_ledger(std::move(ledger)), m_share{m_ledger ? m_ledger->Take(bytes) : Share{Alone(bytes), {}}},
      m_steps(m_share.Total().steps) {}

ScanLedger::WorkShare::~WorkShare() {
    // Time spent is passed as zero, so the whole time loan goes back.
    if (m_ledger) m_ledger->GiveBack(m_share, {m_spent, {}});
}

bool ScanLedger::WorkShare::Spend(uint64_t steps) {
    if (!Affords(steps)) {
        m_spentOut = true;
        return false;
    }
    m_spent += steps;
    return true;
}
