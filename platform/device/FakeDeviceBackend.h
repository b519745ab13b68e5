// FakeDeviceBackend: a scripted DeviceBackend for tests. The test describes each phone (the
// handshake outcomes of successive connects and its identity values) and raises events on any
// thread it likes; the fake counts connects and the sessions still open. Thread-safe.
#pragma once

#include "DeviceBackend.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class FakeDeviceBackend final : public DeviceBackend {
public:
    struct Phone {
        // Outcome of the 1st, 2nd, ... connect; the last one repeats. Empty: Connected.
        std::vector<HandshakeStatus> handshakes;
        std::map<std::string, std::string> values;  // identity values by key
    };

    FakeDeviceBackend();

    void SetPhone(const std::string& udid, Phone phone);
    void SetMonitoringFails(bool fails);
    // Delivers the event on the calling thread, as a backend's monitor thread would.
    void Raise(DeviceEvent::Kind kind, const std::string& udid);

    int ConnectCount(const std::string& udid) const;
    int OpenSessions() const { return m_openSessions->load(); }
    int StartCount() const;
    bool IsMonitoring() const;

    bool StartMonitoring(EventFn onEvent) override;
    void StopMonitoring() override;
    ConnectResult Connect(const std::string& udid) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Phone> m_phones;
    std::map<std::string, int> m_connects;
    EventFn m_onEvent;
    bool m_monitoringFails = false;
    int m_starts = 0;
    // Shared with the sessions handed out, which may outlive a test's backend.
    std::shared_ptr<std::atomic<int>> m_openSessions;
};
