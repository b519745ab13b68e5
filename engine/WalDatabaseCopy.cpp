#include "WalDatabaseCopy.h"

std::optional<std::string> CopyDatabaseWithWal(const WalDatabaseFiles& files, const std::filesystem::path& folder,
                                               const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path target = folder / name;
    const fs::path targets[] = {target, fs::path(target.string() + "-wal"), fs::path(target.string() + "-shm")};
    const fs::path* sources[] = {&files.database, &files.wal, &files.shm};
    for (size_t i = 0; i < 3; ++i) {
        if (sources[i]->empty()) continue;
        std::error_code ec;
        if (!fs::copy_file(*sources[i], targets[i], fs::copy_options::overwrite_existing, ec) || ec) {
            for (const auto& t : targets) fs::remove(t, ec);
            return std::nullopt;
        }
    }
    return target.string();
}
