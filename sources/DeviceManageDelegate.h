// DeviceManageDelegate: how the home window learns that a phone came or went. Sent by
// DeviceManage on the main thread; every method optional. Held without ownership: a
// receiver that went away is never called.
#pragma once

#include "DelegateLifetime.h"
#include "DeviceInfo.h"

#include <memory>

class DeviceManageDelegate : public DelegateLifetime {
public:
    virtual ~DeviceManageDelegate() = default;
    // A phone that was not in the list passed its checks and was added.
    virtual void AddDevice(const std::shared_ptr<DeviceInfo>& info) {}
    // A listed phone went away; the very record AddDevice delivered.
    virtual void RemoveDevice(const std::shared_ptr<DeviceInfo>& info) {}
};
