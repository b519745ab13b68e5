// BackUpDelegate: the receiver of a backup run and of the manifest analysis that follows it
// (the progress page). Every message arrives on the main thread. An empty error text means
// success. Every method is optional.
#pragma once

#include "DelegateLifetime.h"
#include "DeviceInfo.h"

#include <memory>
#include <string>

class BackUpDelegate : public DelegateLifetime {
public:
    virtual ~BackUpDelegate() = default;
    // Sent by the device half.
    virtual void BackUpProgress(int percent) {}
    virtual void BackUpFinish(const std::string& error, const std::shared_ptr<DeviceInfo>& info) {}
    // Sent by the analysis: the manifest reader's progress, then one finish.
    virtual void Analyze(int percent) {}
    virtual void AnalyzeFinish(const std::string& error) {}
};
