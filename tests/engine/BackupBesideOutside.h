// BackupBesideOutside: a backup folder (with its two-character folder "ab") beside a folder
// outside it, both in one temporary folder removed with the object: for the tests that nothing
// of the backup leads a reader out of it. Owned by one test.
#pragma once

#include "TempDir.h"

#include <filesystem>

struct BackupBesideOutside {
    TempDir dir;
    std::filesystem::path backup = dir / "backup";
    std::filesystem::path outside = dir / "outside";
    BackupBesideOutside() {
        std::filesystem::create_directories(backup / "ab");
        std::filesystem::create_directories(outside);
    }
};
