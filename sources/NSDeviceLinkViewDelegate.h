// NSDeviceLinkViewDelegate: how the device page hands a start to the home window: the phone
// and the selection array (17 texts "1"/"0"). Sent on the main thread; optional.
#pragma once

#include "DelegateLifetime.h"

#include <memory>

#include "DeviceInfo.h"
#include "ScanCategory.h"

class NSDeviceLinkViewDelegate : public DelegateLifetime {
public:
    virtual ~NSDeviceLinkViewDelegate() = default;
    virtual void DeviceBackUpStartEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) {}
};
