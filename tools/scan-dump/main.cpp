// scan-dump: analyses one backup folder and scans it through the scan hand-over, without the
// interface, and writes every delivered record as one JSON line (kind, deleted flag, the
// record's fields), then one line with the record count per kind and the elapsed time.
// Developer tool, not part of the application.
//
//   scan-dump [--select 0,1,5] [--version 12.4] [--exc <folder>] [--scan-wxid <id>] <backup folder>
//
// --select takes data-kind ids (default: all 17 kinds); --version the backup's iOS version
// (default: "Product Version" of its Info.plist); --exc the folder of "conf" and "Option".
#include "CarvedRecordJson.h"
#include "DeviceInfo.h"
#include "DumpDelegate.h"
#include "ScanHandOver.h"
#include "TextHelpers.h"

#if __has_include("ParserRegistration.h")
#include "ParserRegistration.h"
#define SCAN_DUMP_HAS_PARSERS 1
#endif

#include <plist/plist.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// "Product Version" of the backup's Info.plist (XML or binary); empty when it cannot be read.
std::string ProductVersion(const std::string& folder) {
    std::ifstream file(folder + "/Info.plist", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return {};
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), uint32_t(bytes.size())))
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return {};
    plist_t node = plist_dict_get_item(root, "Product Version");
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string version = value ? value : "";
    std::free(value);
    return version;
}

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
    info->BackUpPath = folder;
    info->BackUpVersion = versionGiven ? version : ProductVersion(folder);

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
