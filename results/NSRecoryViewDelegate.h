// NSRecoryViewDelegate: what the results page tells the home window: the user went back home.
// Main thread.
#pragma once

#include "DelegateLifetime.h"

class NSRecoryViewDelegate : public DelegateLifetime {
public:
    virtual ~NSRecoryViewDelegate() = default;
    virtual void BackHomeEvent() {}
};
