// FakeResourceLookup: a resource lookup for record tests: device paths map to full paths
// given by the test, and every device path asked for is remembered. Test thread only.
#pragma once

#include "IResourceLookup.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class FakeResourceLookup : public IResourceLookup {
public:
    std::map<std::string, std::string, std::less<>> wx;
    std::map<std::string, std::string, std::less<>> whatsApp;
    mutable std::vector<std::string> asked;

    std::string SearchWXResources(std::string_view devicePath) const override {
        return Find(wx, devicePath);
    }
    std::string SearchWhatsAppResources(std::string_view devicePath) const override {
        return Find(whatsApp, devicePath);
    }

private:
    std::string Find(const std::map<std::string, std::string, std::less<>>& files,
                     std::string_view devicePath) const {
        asked.emplace_back(devicePath);
        const auto it = files.find(devicePath);
        return it == files.end() ? std::string() : it->second;
    }
};
