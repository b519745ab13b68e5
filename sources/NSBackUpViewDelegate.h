// NSBackUpViewDelegate: the outcomes of the backup and analysis progress page for the home
// window: a finished analysis with the record and the selection array, or a failure after
// which the home window goes back. Sent on the main thread; every method optional.
#pragma once

#include "DelegateLifetime.h"

#include <memory>

#include "DeviceInfo.h"
#include "ScanCategory.h"

class NSBackUpViewDelegate : public DelegateLifetime {
public:
    virtual ~NSBackUpViewDelegate() = default;
    virtual void BackUpFinishEvent(const std::shared_ptr<DeviceInfo>& info, const SelectionArray& selection) {}
    virtual void BackUpFailure() {}
};
