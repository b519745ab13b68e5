#include "ScanLedger.h"

#include "QueryGuard.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr auto kMaxTime = std::chrono::nanoseconds::max();

uint64_t Sum(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
std::chrono::nanoseconds Sum(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
    return a > kMaxTime - b ? kMaxTime : a + b;
}

}  // namespace

ScanLedger::Amount ScanLedger::DefaultCommon() {
    return {kBaseSteps, std::chrono::duration_cast<std::chrono::nanoseconds>(kBaseTime)};
}

ScanLedger::ScanLedger(Amount common) : m_common(common) {}

ScanLedger::Amount ScanLedger::OwnPart(uint64_t bytes) {
    const uint64_t steps = bytes > kMax / kStepsPerByte ? kMax : bytes * kStepsPerByte;
    // A second for every kBytesPerSecond bytes, at most a century (none).
    constexpr uint64_t kCentury = 100ull * 365 * 24 * 3600;
    const auto seconds = std::chrono::seconds(std::min<uint64_t>(bytes / kBytesPerSecond, kCentury));
    return {steps, std::chrono::duration_cast<std::chrono::nanoseconds>(seconds)};
}

ScanLedger::Amount ScanLedger::Take(uint64_t bytes) {
    const Amount own = OwnPart(bytes);
    std::lock_guard lock(m_mutex);
    const Amount base = DefaultCommon();
    const Amount common{std::min(m_common.steps / 2, base.steps), std::min(m_common.time / 2, base.time)};
    m_common.steps -= common.steps;
    m_common.time -= common.time;
    return {Sum(own.steps, common.steps), Sum(own.time, common.time)};
}

void ScanLedger::GiveBack(const Amount& share, const Amount& spent) {
    const uint64_t steps = share.steps - std::min(share.steps, spent.steps);
    const auto time = share.time - std::min(share.time, std::max(spent.time, std::chrono::nanoseconds(0)));
    std::lock_guard lock(m_mutex);
    m_common.steps = Sum(m_common.steps, steps);
    m_common.time = Sum(m_common.time, time);
}

ScanLedger::Amount ScanLedger::CommonLeft() const {
    std::lock_guard lock(m_mutex);
    return m_common;
}

ScanLedger::WorkShare::WorkShare(std::shared_ptr<ScanLedger> ledger, uint64_t bytes) : m_ledger(std::move(ledger)) {
    if (m_ledger) {
        m_share = m_ledger->Take(bytes);
    } else {
        const Amount own = OwnPart(bytes);
        m_share = {Sum(own.steps, kBaseSteps), own.time};
    }
}

ScanLedger::WorkShare::~WorkShare() {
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
