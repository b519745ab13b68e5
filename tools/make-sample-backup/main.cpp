// make-sample-backup: writes the sample backup of a "Sample iPhone" into a folder, in the
// iOS 10+ layout (Manifest.db) or with --ios9 in the iOS 9 layout (Manifest.mbdb). The same
// bytes on every run. --print-udid prints the device's UDID (the name a backup folder takes
// below MobileSync/Backup) and writes nothing. With --every-text TEXT it writes instead a backup
// whose every text field holds TEXT (TextFieldsBackup), to see how the program shows hostile text.
// Developer tool, not part of the application.
//
//   make-sample-backup [--ios9] <folder>
//   make-sample-backup [--ios9] --print-udid
//   make-sample-backup --every-text TEXT [<folder> | --print-udid]
#include "SampleBackup.h"
#include "TextFieldsBackup.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: make-sample-backup [--ios9] <folder>\n       make-sample-backup [--ios9] --print-udid\n"
                 "       make-sample-backup --every-text TEXT [<folder> | --print-udid]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SampleLayout layout = SampleLayout::ManifestDb;
    bool printUdid = false;
    bool everyText = false;
    std::string folder, text;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ios9") layout = SampleLayout::Mbdb;
        else if (arg == "--print-udid") printUdid = true;
        else if (arg == "--every-text" && i + 1 < argc) everyText = true, text = argv[++i];
        else if (!arg.starts_with("--") && folder.empty()) folder = arg;
        else return Usage();
    }
    if (everyText && layout != SampleLayout::ManifestDb) return Usage();
    const BackupDevice device = everyText ? TextFieldsDevice(text) : SampleDevice(layout);
    if (printUdid) {
        if (!folder.empty()) return Usage();
        std::printf("%s\n", device.sUniqueDeviceId.c_str());
        return 0;
    }
    if (folder.empty()) return Usage();

    // A folder holding the other layout's manifest would end up with both.
    const char* other = layout == SampleLayout::ManifestDb ? "Manifest.mbdb" : "Manifest.db";
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / other, ec)) {
        std::fprintf(stderr, "make-sample-backup: %s already holds a backup of the other layout (%s)\n", folder.c_str(),
                     other);
        return 1;
    }
    FixtureResult written;
    try {
        written = everyText ? WriteTextFieldsBackup(folder, text) : WriteSampleBackup(folder, layout);
    } catch (const std::exception& e) {  // the temporary folder for the databases could not be made
        written = FixtureResult::Fail(e.what());
    }
    if (!written) {
        std::fprintf(stderr, "make-sample-backup: %s\n", written.error.c_str());
        return 1;
    }
    std::printf("%s (iOS %s, %s) written to %s\n", device.sDeviceName.c_str(), device.sProductVersion.c_str(),
                device.sUniqueDeviceId.c_str(), folder.c_str());
    return 0;
}
