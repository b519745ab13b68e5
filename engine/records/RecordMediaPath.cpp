/*
 * Builds device paths purely as text and hands a resolved file to the backup reader together with
 * its folder.
 */
#include "RecordMediaPath.h"

#include "BackupFileAccess.h"

#include <limits>

std::optional<std::string> DevicePathInside(std::string_view folder, std::string_view relative) {
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        // Whole pieces are compared, so "a/../b" is refused at its second piece while "a..b"
        // passes.
        if (relative.substr(start, end - start) == "..") return std::nullopt;
        start = end + 1;
    }
    std::string path(folder);
    path.append(relative);
    return path;
}

std::string WithThumbExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    std::string result(path);
    // A dot in a folder name ("a.b/c") or at the start of the name ("a/.jpg") cuts nothing; the
    // ending is simply added.
    if (dot != std::string_view::npos && dot > nameStart) result.resize(dot);
    result.append(".thumb");
    return result;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const BackupFilePath& file) {
    if (file.empty()) return std::nullopt;
    return ReadRegularFile(file.path.string(), std::numeric_limits<uint64_t>::max(), nullptr, file.folder);
}
