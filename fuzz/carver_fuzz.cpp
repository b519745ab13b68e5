// libFuzzer target of the carver: arbitrary bytes are written as a database file, opened, mapped
// and carved table by table with a subclass that accepts every value.
#include "AffinityCarver.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// In the temporary folder (TMPDIR); removed after each input.
std::string FuzzPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("carver_fuzz_" + std::to_string(::getpid()) + ".db")).string();
    return path;
}
constexpr int kMaxTables = 4;  // keeps one input's run short
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IParserOwner owner;
    uint64_t records = 0;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything,
                          [&](const AffinityCarver&, const CarvedRecord& r, int64_t) { records += r.nColumns; });
    for (bool overflow : {false, true}) {
        if (!carver.OpenDatabase(path, overflow)) break;
        carver.BuildLiveCellMap();
        if (overflow) carver.BuildCellStartMap();
        std::vector<TableInfo> tables;
        carver.ListTables(tables);
        int n = 0;
        for (const TableInfo& t : tables) {
            if (n++ >= kMaxTables) break;
            std::vector<uint64_t> leaves;
            if (t.nRootpage > 0 && t.nRootpage <= UINT32_MAX) carver.CollectLeafPages(static_cast<uint32_t>(t.nRootpage), leaves);
            carver.ScanTable(t.pszName);
        }
    }
    std::remove(path.c_str());
    return 0;
}
