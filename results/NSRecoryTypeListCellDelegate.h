// NSRecoryTypeListCellDelegate: what a sidebar row's check box tells the results container:
// turned on or off, with the row's kind or group id. Main thread.
#pragma once

#include <QtGlobal>

#include "DelegateLifetime.h"

class NSRecoryTypeListCellDelegate : public DelegateLifetime {
public:
    virtual ~NSRecoryTypeListCellDelegate() = default;
    virtual void AllSelectEvent(qint64 type) {}
    virtual void RemoveSelectEvent(qint64 type) {}
};
