// DeviceEvent: one notification of the device layer about a phone, named by its unique device
// ID. A plain value; backends raise it on whatever thread they watch the bus from.
#pragma once

#include <string>

struct DeviceEvent {
    enum class Kind {
        Attach,  // a phone was plugged in
        Detach,  // a phone went away
        Paired,  // an attached phone may have become trusted: check it again
    };
    Kind kind = Kind::Attach;
    std::string udid;
};
