// NSSelectRecoryFileTypeViewDelegate: what the data-kind selection page tells the page that
// embeds it: the start with the selection array (17 texts "1"/"0", passed as a value the
// receiver copies) and the back button. Sent on the main thread; every method optional.
#pragma once

#include "DelegateLifetime.h"

#include "ScanCategory.h"

class NSSelectRecoryFileTypeViewDelegate : public DelegateLifetime {
public:
    virtual ~NSSelectRecoryFileTypeViewDelegate() = default;
    virtual void BackUpStartEvent(const SelectionArray& selection) {}
    virtual void BackBtEvent() {}
};
