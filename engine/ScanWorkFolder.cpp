#include "ScanWorkFolder.h"

#include "EngineLog.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// True when `path` is `folder` or lies below it (both made absolute and normal first).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    const auto f = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a closing "/" of the folder
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

}  // namespace

ScanWorkFolder::ScanWorkFolder(std::filesystem::path parent, std::filesystem::path forbidden)
    : m_parent(std::move(parent)) {
    if (m_parent.empty() || IsInside(m_parent, forbidden)) {
        std::error_code ec;
        m_parent = std::filesystem::temp_directory_path(ec);
    }
}

ScanWorkFolder::~ScanWorkFolder() {
    if (m_path.empty() || m_keep) return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

const std::filesystem::path& ScanWorkFolder::Path() {
    if (m_tried) return m_path;
    m_tried = true;
    // Without a cache or temporary folder there is none: a relative name would put the folder
    // wherever the program happens to run.
    if (!m_parent.is_absolute()) {
        EngineLog("no folder to make the scan's work folder in");
        return m_path;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_parent, ec);
    // mkdtemp makes a new folder of mode 0700 under a name nobody else holds.
    const std::string pattern = (m_parent / "scan-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) m_path = buffer.data();
    else EngineLog("cannot make the scan's work folder below " + m_parent.string());
    return m_path;
}
