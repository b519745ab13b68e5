// libFuzzer target of the page check and the rebuilt copy: the input is written as a database
// file, the shapes of its b-trees are surveyed, its pages are surveyed and a copy is rebuilt
// from every row that reads (whatever the survey finds), then every table of the copy is read.
// The seeds (fuzz/corpus/page_check_fuzz) are small databases of 512-byte pages of both b-tree
// layouts (a rowid table with an index, a table WITHOUT ROWID in an auto-vacuum file) with
// overflow chains and pages on the free list, and the shapes that break the rule of one owner
// per page (shape_*.db): a diamond under an interior page, roots that lead to one shared tree, a
// header that claims pointer-map pages over a table's root, two schema entries naming one root,
// twin lost leaves and a page count of half the file; a purged table with a whole index
// whose root has one key's bit flipped, or a link moved onto a leaf the purge freed; a purged
// table whose free list names a live leaf by one bit; a purged table of an auto-vacuum file
// whose pointer map names the freed leaves, the leaf after the purge and the trunk zeroed; a
// purged table of an incremental-vacuum file whose leaf after the purge has its pointer-map type
// and its link bent by one bit each; a purged table whose root's first cell is torn (child 0,
// key 0) and whose trunk is zeroed; and a purged table whose leaf across the purged run has its
// link bent onto a freed leaf, the trunk zeroed; and a purged table whose free list names the leaf
// across the purged run in place of a freed leaf of the run, that leaf's link cell torn; a purged
// table with an older version of a live leaf (less its lowest rows) on a freed page, the leaf's link
// bent past the end and the trunk zeroed; a purged table whose link is bent by a bit onto a freed
// leaf zeroed with the trunk; and purged tables (plain and incremental-vacuum) whose trunk entry is
// bent by a bit onto a live leaf far from the purge, half of its parent torn. An input
// is at most 128 KiB: its work and memory must follow its bytes, whatever its header, its length,
// its cells or its chains declare.
#include "DatabaseCheck.h"
#include "DatabasePage.h"
#include "DatabaseSchema.h"
#include "EngineLog.h"
#include "RawFile.h"
#include "SqlHelpers.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMaxInput = 128 << 10;

// In the temporary folder (TMPDIR); removed after each input.
const std::string& FuzzPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("page_check_fuzz_" + std::to_string(::getpid()) + ".db")).string();
    return path;
}

// Reads every row of every table of the copy, as a parser would.
void ReadEveryTable(const std::filesystem::path& copy) {
    SqliteDb db = OpenReadOnlyDatabase(copy.string(), WalLog::kIgnore);
    if (!db) return;
    for (const SchemaEntry& entry : ReadSchemaEntries(db.get())) {
        if (entry.type != "table") continue;
        SqliteStmt st = PrepareStatement(db.get(), ("SELECT * FROM " + QuoteIdentifier(entry.name)).c_str());
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const EngineLogSink quiet = SetEngineLogSink([](std::string_view) {});
    const std::string& path = FuzzPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        RawFile file;
        const auto header = file.Open(path) ? ReadDatabaseHeader(file) : std::nullopt;
        SqliteDb db = header ? OpenReadOnlyDatabase(path, WalLog::kIgnore) : nullptr;
        if (db) {
            // No work folder: the copy goes into a private temporary folder, removed with the check.
            SurveyTreeShapes({file, *header, db.get(), "fuzz.db", {}});
            const auto check = RebuildCheckedDatabase({file, *header, db.get(), "fuzz.db", {}});
            if (!check->copy.empty()) ReadEveryTable(check->copy);
        }
    }
    std::remove(path.c_str());
    return 0;
}
