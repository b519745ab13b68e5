// FakeResourceLookup: a resource lookup for record tests: device paths map to full paths
// given by the test, found in the backup folder `folder` (none: files of the test's own), and
// every device path asked for is remembered. Test thread only.
#pragma once

#include "IResourceLookup.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class FakeResourceLookup : public IResourceLookup {
public:
    std::map<std::string, std::string, std::less<>> wx;
    std::map<std::string, std::string, std::less<>> whatsApp;
    std::filesystem::path folder;
    mutable std::vector<std::string> asked;

    BackupFilePath SearchWXResources(std::string_view devicePath) const override {
        return Find(wx, devicePath);
    }
    BackupFilePath SearchWhatsAppResources(std::string_view devicePath) const override {
        return Find(whatsApp, devicePath);
    }

private:
    BackupFilePath Find(const std::map<std::string, std::string, std::less<>>& files,
                        std::string_view devicePath) const {
        asked.emplace_back(devicePath);
        const auto it = files.find(devicePath);
        if (it == files.end()) return {};
        return {it->second, folder};
    }
};
