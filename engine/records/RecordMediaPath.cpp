#include "RecordMediaPath.h"

#include <filesystem>
#include <fstream>
#include <system_error>

std::optional<std::string> DevicePathInside(std::string_view folder, std::string_view relative) {
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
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
    if (dot != std::string_view::npos && dot > nameStart) result.resize(dot);
    result.append(".thumb");
    return result;
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()),
                                     static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}
