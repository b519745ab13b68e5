// NSiTunesViewDelegate: how the backup list hands a start to the home window: the chosen
// backup and the selection array. Sent on the main thread; optional.
#pragma once

#include "DelegateLifetime.h"

#include <memory>

#include "DeviceInfo.h"
#include "ScanCategory.h"

class NSiTunesViewDelegate : public DelegateLifetime {
public:
    virtual ~NSiTunesViewDelegate() = default;
    virtual void iTunesStartScanEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) {}
};
