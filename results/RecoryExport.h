// RecoryExport: what one category view will save: a frozen copy of its ticked records (shared
// pointers to the immutable delivered records, plus whatever the view needs to name and lay out
// its files), taken by the view on the main thread when a save starts. The save thread runs
// RecoryData and nothing else; the view itself is never read from the save thread.
#pragma once

class SaveRun;

class RecoryExport {
public:
    virtual ~RecoryExport() = default;

    // Save thread. Writes the frozen selection into run.Folder(), through run's file helpers
    // (every name from backup data goes through the one sanitiser; existing files are never
    // overwritten; failures are counted). Before each item it asks run.isStopSave() and returns
    // at once on true; it reports run.SaveDataProgress(total, done) for its own items.
    virtual void RecoryData(SaveRun& run) = 0;
};
