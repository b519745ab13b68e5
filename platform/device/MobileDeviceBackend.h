// MobileDeviceBackend: DeviceBackend over libimobiledevice and the usbmuxd daemon. Events come
// from the library's monitor thread and are passed on there, under a lock that StopMonitoring
// also takes. Only phones on USB are reported. One instance per process (the library keeps a
// single event subscription).
#pragma once

#include "DeviceBackend.h"

#include <mutex>

class MobileDeviceBackend final : public DeviceBackend {
public:
    MobileDeviceBackend() = default;
    ~MobileDeviceBackend() override;
    MobileDeviceBackend(const MobileDeviceBackend&) = delete;
    MobileDeviceBackend& operator=(const MobileDeviceBackend&) = delete;

    bool StartMonitoring(EventFn onEvent) override;
    void StopMonitoring() override;
    ConnectResult Connect(const std::string& udid) override;

    // What a lockdown handshake result (a lockdownd_error_t value) means to the caller.
    static HandshakeStatus StatusOfHandshake(int lockdownError);

private:
    static void OnLibraryEvent(const void* event, void* self);
    void Deliver(const DeviceEvent& event);

    std::mutex m_mutex;
    EventFn m_onEvent;        // guarded by m_mutex
    bool m_subscribed = false;  // owner's thread only
};
