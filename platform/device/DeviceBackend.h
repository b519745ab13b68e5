// DeviceBackend: the small interface through which the program watches for phones and opens a
// session to one. Implementations: MobileDeviceBackend (libimobiledevice + usbmuxd) and
// FakeDeviceBackend (tests). Events may arrive on any thread; the receiver moves them to its
// own. Connect is called from the owner's thread and may block for the handshake.
#pragma once

#include "DeviceEvent.h"
#include "DeviceSession.h"

#include <functional>
#include <memory>
#include <string>

// Outcome of connecting to a phone and completing the trusted handshake with it.
enum class HandshakeStatus {
    Connected,       // trusted and the session is open
    NotTrusted,      // the phone has not trusted this computer yet: show the trust prompt
    ConnectFailed,   // the phone could not be reached
    PairingInvalid,  // the pairing could not be validated
    SessionFailed,   // the session could not be started
};

struct ConnectResult {
    HandshakeStatus status = HandshakeStatus::ConnectFailed;
    std::unique_ptr<DeviceSession> session;  // set only with Connected
};

class DeviceBackend {
public:
    using EventFn = std::function<void(const DeviceEvent&)>;

    virtual ~DeviceBackend() = default;
    // Starts delivering events to onEvent (on any thread); false when the bus cannot be watched.
    virtual bool StartMonitoring(EventFn onEvent) = 0;
    // Stops delivery; when it returns, onEvent is not running and will not be called again.
    virtual void StopMonitoring() = 0;
    virtual ConnectResult Connect(const std::string& udid) = 0;
};
