// BackUpDelegate: the receiver of a backup run and of the manifest analysis that follows it
// (the progress page). The backup messages arrive on the main thread; the analysis half says
// where its own arrive. An empty error text means success. Every method optional.
#pragma once

#include "DeviceInfo.h"

#include <memory>
#include <string>

class BackUpDelegate {
public:
    virtual ~BackUpDelegate() = default;
    virtual void BackUpProgress(int percent) {}
    virtual void BackUpFinish(const std::string& error, const std::shared_ptr<DeviceInfo>& info) {}
    // Sent by the analysis half.
    virtual void Analyze(int percent) {}
    virtual void AnalyzeFinish(const std::string& error) {}
};
