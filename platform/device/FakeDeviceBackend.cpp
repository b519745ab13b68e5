/*
 * Answers connects from a table of described phones and passes on events only when a test raises
 * them. One mutex guards the phones, the counters and the receiver. Open sessions are counted
 * apart from it, in a shared atomic that each session raises when made and lowers when destroyed.
 */
#include "FakeDeviceBackend.h"

#include <algorithm>

namespace {

// Works on its own copy of the values, so a later SetPhone does not change a session already open.
class FakeSession final : public DeviceSession {
public:
    FakeSession(std::map<std::string, std::string> values, std::shared_ptr<std::atomic<int>> open)
        : m_values(std::move(values)), m_open(std::move(open)) {
        ++*m_open;
    }
    ~FakeSession() override { --*m_open; }

    std::optional<std::string> ReadValue(const std::string& key) override {
        auto it = m_values.find(key);
        if (it == m_values.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> m_values;
    std::shared_ptr<std::atomic<int>> m_open;
};

}  // namespace

FakeDeviceBackend::FakeDeviceBackend() : m_openSessions(std::make_shared<std::atomic<int>>(0)) {}

void FakeDeviceBackend::SetPhone(const std::string& udid, Phone phone) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The connect count stays as it is, so a replaced script is entered at the current attempt and
    // not at its start.
    m_phones[udid] = std::move(phone);
}

void FakeDeviceBackend::SetMonitoringFails(bool fails) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitoringFails = fails;
}

void FakeDeviceBackend::Raise(DeviceEvent::Kind kind, const std::string& udid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The receiver runs under the lock, so StopMonitoring waits for it to finish. It must not call
    // back into this backend on the same thread, as the mutex is not recursive.
    if (m_onEvent) m_onEvent(DeviceEvent{kind, udid});
}

int FakeDeviceBackend::ConnectCount(const std::string& udid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_connects.find(udid);
    return it == m_connects.end() ? 0 : it->second;
}

int FakeDeviceBackend::StartCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

bool FakeDeviceBackend::IsMonitoring() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<bool>(m_onEvent);
}

bool FakeDeviceBackend::StartMonitoring(EventFn onEvent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Failed starts are counted too.
    ++m_starts;
    if (m_monitoringFails) return false;
    m_onEvent = std::move(onEvent);
    return true;
}

void FakeDeviceBackend::StopMonitoring() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onEvent = nullptr;
}

ConnectResult FakeDeviceBackend::Connect(const std::string& udid) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted from 0, and also for a phone that is not in the table.
    const int attempt = m_connects[udid]++;
    ConnectResult result;
    auto it = m_phones.find(udid);
    if (it == m_phones.end()) return result;  // nothing on the bus by that name
    const auto& script = it->second.handshakes;
    // With the script {NotTrusted, Connected}, attempt 0 gives NotTrusted, and attempt 5 gives
    // entry min(5, 1) = 1, Connected. The test for an empty script comes first because size() - 1
    // would wrap around.
    result.status = script.empty() ? HandshakeStatus::Connected
                                   : script[std::min<size_t>(static_cast<size_t>(attempt), script.size() - 1)];
    if (result.status == HandshakeStatus::Connected)
        result.session = std::make_unique<FakeSession>(it->second.values, m_openSessions);
    return result;
}
