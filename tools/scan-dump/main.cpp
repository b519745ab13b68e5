// scan-dump: analyses one backup folder and scans it through the scan hand-over, without the
// interface, and writes every delivered record as one JSON line (kind, deleted flag, the
// record's fields), then one line with the record count per kind and the elapsed time.
// Developer tool, not part of the application.
//
//   scan-dump [--select 0,1,5] [--version 12.4] [--exc <folder>] [--scan-wxid <id>] <backup folder>
//
// --select takes data-kind ids (default: all 17 kinds); --version the backup's iOS version
// (default: the version its Manifest.plist or Info.plist gives, read as the program reads it);
// --exc the folder of "conf" and "Option".
#include "CarvedRecordJson.h"
#include "DeviceInfo.h"
#include "DumpDelegate.h"
#include "ScanHandOver.h"
#include "TextHelpers.h"

#if __has_include("ParserRegistration.h")
#include "ParserRegistration.h"
#define SCAN_DUMP_HAS_PARSERS 1
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool ParseSelection(const std::string& list, SelectionArray& selection) {
    std::vector<int64_t> kinds;
    for (const std::string& piece : SplitByDelimiters(list, ",")) {
        if (piece.empty()) continue;
        char* end = nullptr;
        const long id = std::strtol(piece.c_str(), &end, 10);
        if (*end != '\0' || id < 0 || id >= kDataKindCount) return false;
        kinds.push_back(id);
    }
    selection = SelectionOf(kinds);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: scan-dump [--select 0,1,5] [--version 12.4] [--exc <folder>] [--scan-wxid <id>] "
                 "<backup folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SelectionArray selection(kDataKindCount, "1");
    std::string version, exc = RECORY_EXC_DIR, scanWxId, folder;
    bool versionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--select" && hasValue) {
            if (!ParseSelection(argv[++i], selection)) return Usage();
        } else if (arg == "--version" && hasValue) {
            version = argv[++i];
            versionGiven = true;
        } else if (arg == "--exc" && hasValue) {
            exc = argv[++i];
        } else if (arg == "--scan-wxid" && hasValue) {
            scanWxId = argv[++i];
        } else if (!arg.starts_with("--") && folder.empty()) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.empty()) return Usage();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    auto info = std::make_shared<DeviceInfo>();
    info->AnalysisBackup(folder);
    info->BackUpPath = folder;
    if (versionGiven) info->BackUpVersion = version;

    const auto started = std::chrono::steady_clock::now();
    DumpDelegate dump(stdout);
    ScanHandOver handOver;  // no dispatcher: the delegate is called on the engine worker
    if (!handOver.InitScanFileSuffix(exc + "/conf", exc + "/Option"))
        std::fprintf(stderr, "scan-dump: the suffix configuration in %s could not be read\n", exc.c_str());
#ifdef SCAN_DUMP_HAS_PARSERS
    handOver.SetParsers(MakeParserRegistry());
#else
    std::fprintf(stderr, "scan-dump: no database parsers are built yet; only files are found\n");
#endif
    handOver.SetScanWXidSource([scanWxId] { return scanWxId; });
    handOver.setBackUpdelegate(&dump);
    handOver.setScanFileDelegate(&dump);

    handOver.StartAnalyze(info);
    const std::string error = dump.WaitForAnalysis();
    if (!error.empty()) {
        std::fprintf(stderr, "scan-dump: the manifest of %s could not be read (%s)\n", folder.c_str(), error.c_str());
        return 1;
    }
    if (!handOver.StartScan(info, selection)) return 1;
    dump.WaitForScanEnd();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();

    std::string summary = "{\"counts\":{";
    bool first = true;
    for (const auto& [kind, count] : dump.Counts()) {
        if (!first) summary += ',';
        first = false;
        AppendJsonString(summary, kind);
        summary += ':' + std::to_string(count);
    }
    summary += "},\"elapsed_ms\":" + std::to_string(elapsed) + "}\n";
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    return 0;
}
