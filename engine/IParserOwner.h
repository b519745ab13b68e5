// IParserOwner: what a database parser (CCommonInterFace) needs of the engine that runs it: the
// stop flag and the progress relay with its step counters. Every operation has an empty default,
// so a plain IParserOwner is an owner that never stops and reports nothing. The stop flag may be
// set from any thread; everything else is called on the scan worker.
#pragma once

#include <atomic>
#include <cstdint>

class IParserOwner {
public:
    virtual ~IParserOwner() = default;

    // The engine's stop request, or null when there is none. Read between pages and candidates.
    virtual const std::atomic<bool>* StopFlag() const { return nullptr; }
    // Relays one progress report (category code, phase, current, total) to the scan's sink.
    virtual void ReportProgress(uint32_t category, int32_t phase, int32_t current, int32_t total) {}
    // Sets the finished-step count to 0 and the step count to `count`.
    virtual void SetStepCount(int32_t count) {}
    virtual void AddFinishedSteps(int32_t count) {}
};
