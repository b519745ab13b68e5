// NSRecoryDataUpdateDelegate: what a category view tells the results container. Counts and
// selection states come on the main thread; the two save messages come from the save thread
// while the view's export runs (through SaveRun). Every method is optional. The view holds its
// delegate without owning it (DelegateRef).
#pragma once

#include <QtGlobal>

#include "DelegateLifetime.h"

class NSRecoryDataUpdateDelegate : public DelegateLifetime {
public:
    virtual ~NSRecoryDataUpdateDelegate() = default;

    // Main thread: the view shows its results; `num` is its count (what it counts is its own rule).
    virtual void UpdateRecoryFileNum(qint64 kind, quint64 num) {}
    // Main thread: the user changed the selection inside the view; true when all is selected.
    virtual void ViewisAllSelect(qint64 kind, bool isSelect) {}
    // Save thread: the export of one view has handled `done` of `total` items.
    virtual void SaveDataProgress(int total, int done) {}
    // Save thread: true when no save runs or the user stopped it.
    virtual bool isStopSave() { return true; }
};
