#include "BackupLayout.h"

#include "TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr int kMaxEntriesLooked = 4096;

bool AllHex(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

BackupLayout DetectBackupLayout(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return BackupLayout::Unknown;
    int looked = 0;
    bool flat = false;
    for (; it != std::filesystem::directory_iterator() && looked < kMaxEntriesLooked; it.increment(ec), ++looked) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() == 2 && AllHex(name) && it->is_directory(ec)) return BackupLayout::TwoCharFolders;
        if (name.size() == 40 && AllHex(name) && it->is_regular_file(ec)) flat = true;
    }
    return flat ? BackupLayout::Flat : BackupLayout::Unknown;
}

int MajorForLayout(BackupLayout layout, int versionMajor) {
    switch (layout) {
    case BackupLayout::Flat: return versionMajor >= 10 ? 9 : versionMajor;
    case BackupLayout::TwoCharFolders: return versionMajor < 10 ? 10 : versionMajor;
    case BackupLayout::Unknown: break;
    }
    return versionMajor;
}

int VersionMajor(std::string_view version) {
    const int64_t v = LeadingIntegerValue(version);
    return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}
