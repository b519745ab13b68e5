// DeviceSession: an open, trusted connection to one phone through which identity values are
// read. The owner destroys it as soon as the values are read; destruction closes the session
// and the connection. Used by one thread at a time.
#pragma once

#include <optional>
#include <string>

class DeviceSession {
public:
    virtual ~DeviceSession() = default;
    // One text value of the phone ("DeviceName", "SerialNumber", "UniqueDeviceID",
    // "ProductType", "ProductVersion"); nothing when the phone does not give it as text.
    virtual std::optional<std::string> ReadValue(const std::string& key) = 0;
};
