// AnalysisHalf: what DeviceManage asks of the engine half (manifest analysis and scan hand-over):
// start an analysis of a backup record, tell whether a scan runs, and the backup delegate that
// receives Analyze and AnalyzeFinish on the main thread. Main thread only.
#pragma once

#include <memory>

#include "BackUpDelegate.h"
#include "DeviceInfo.h"

class AnalysisHalf {
public:
    virtual ~AnalysisHalf() = default;
    virtual void setBackUpdelegate(BackUpDelegate* delegate) = 0;
    virtual void StartAnalyze(std::shared_ptr<const DeviceInfo> info) = 0;
    virtual bool isScan() const = 0;
};
