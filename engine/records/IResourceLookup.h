// IResourceLookup: finds the backed-up file of a phone (device) path in the manifest of the
// scan that produced a record. The device manager makes one per scan; the WeChat and WhatsApp
// records share it, so their media resolve against their own backup even after a later scan
// was analysed. Implementations are immutable once made and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

class IResourceLookup {
public:
    virtual ~IResourceLookup() = default;

    // Full path of the WeChat file whose device path equals devicePath exactly; empty when the
    // backup holds no such file.
    virtual std::string SearchWXResources(std::string_view devicePath) const = 0;
    // The same over the WhatsApp files.
    virtual std::string SearchWhatsAppResources(std::string_view devicePath) const = 0;
};
