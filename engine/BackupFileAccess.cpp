#include "BackupFileAccess.h"

#include "EngineLog.h"
#include "RawFile.h"

#include <new>
#include <system_error>

bool RealPathInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    const std::filesystem::path realFile = std::filesystem::canonical(file, ec);
    if (ec) return false;
    // Compared part by part: "/a/bc" is not inside "/a/b".
    auto f = realFile.begin();
    for (auto d = realFolder.begin(); d != realFolder.end(); ++d, ++f)
        if (f == realFile.end() || *f != *d) return false;
    return f != realFile.end();
}

std::optional<std::string_view> BackupFileRefusal(const std::filesystem::path& file,
                                                  const std::filesystem::path& folder) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);  // links followed
    if (ec || !std::filesystem::exists(status)) return kMissing;
    if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
    if (!RealPathInside(file, folder)) return "leads out of the backup folder";
    return std::nullopt;
}

bool MayReadBackupFile(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto refusal = BackupFileRefusal(file, folder);
    if (refusal && *refusal != kMissing)
        EngineLog(file.filename().string() + " is not read: it " + std::string(*refusal));
    return !refusal;
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::string& path, uint64_t maxBytes,
                                                    std::string* problem) {
    auto fail = [&](std::string why) -> std::optional<std::vector<uint8_t>> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    RawFile file;
    if (!file.Open(path)) return fail(file.NotRegular() ? "is not a regular file" : "cannot be opened");
    const uint64_t size = file.Size();
    if (size > maxBytes) return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return fail("does not fit in memory (" + std::to_string(size) + " bytes)");
    }
    if (!file.ReadAt(0, bytes)) return fail("could not be read");
    return bytes;
}
