// Manifest load benchmark: builds (once, cached in the given folder) a Manifest.db of the
// fixture builder's shape with realistic domains and paths, then times CMbdbFileParser::Load
// on it and prints rows/s, seconds and peak memory. Other modes time the pieces of the load:
// --bare (the SQLite row walk alone), --libplist (walk + libplist per blob), --fast (walk + the
// fast blob reader).
// Usage: manifest_bench <cache folder> [rows] [--bare|--libplist|--fast]
#include "BackupEntry.h"
#include "CHandles.h"
#include "CMbdbFileParser.h"
#include "KeyedArchiveWriter.h"
#include "ManifestDbReader.h"
#include "ManifestFileBlob.h"
#include "BplistFileInfoReader.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// Gives the fileID under which Generate stores a row. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string LowerId(const std::string& domain, const std::string& path) {
    std::string id = MakeBackupFileId(domain, path);
    for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// Spends one rng draw per digit and keeps its low four bits. Changing the number of draws anywhere
// shifts every later value, and so the content of the manifest built from the fixed seed.
std::string Hex(std::mt19937_64& rng, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < digits; ++i) s.push_back(kHex[rng() & 15]);
    return s;
}

// One row of a phone's backup: the mix follows what large real backups hold (camera roll and
// its thumbnails, messenger media, app containers, system files, some folders).
BackupEntry MakeEntry(std::mt19937_64& rng, int64_t i) {
    BackupEntry e;
    // One draw picks the kind through cumulative bounds, so each share is the gap between two of
    // them: below 22 is 22%, 22 to 35 is 14%, 36 to 61 is 26%, and 97 to 99 leaves 3% for folders.
    // Moving one bound changes two shares.
    const int kind = int(rng() % 100);
    const std::string n = std::to_string(i);
    if (kind < 22) {
        e.sDomain = "CameraRollDomain";
        static const char* kExt[] = {"JPG", "HEIC", "MOV", "PNG"};
        // Rows spread over 40 folders by index: row 85 gives 85 % 40 = 5, hence 105APPLE/IMG_85
        // with a random suffix.
        e.sRelativePath = "Media/DCIM/" + std::to_string(100 + i % 40) + "APPLE/IMG_" + n + "." + kExt[rng() % 4];
    } else if (kind < 36) {
        e.sDomain = "CameraRollDomain";
        e.sRelativePath = "Media/PhotoData/Thumbnails/V2/DCIM/" + std::to_string(100 + i % 40) + "APPLE/IMG_" + n +
                          ".JPG/5005.JPG";
    } else if (kind < 62) {
        e.sDomain = "AppDomain-com.tencent.xin";
        static const char* kSub[] = {"Img", "Audio", "Video", "OpenData"};
        static const char* kExt[] = {"pic", "pic_thum", "aud", "mp4"};
        // One index picks both the folder and the suffix, so the two tables must stay in step: 1
        // gives Audio with aud.
        const int s = int(rng() % 4);
        e.sRelativePath = "Documents/" + Hex(rng, 32) + "/" + kSub[s] + "/" + Hex(rng, 32) + "/" + n + "." + kExt[s];
    } else if (kind < 72) {
        e.sDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
        // The only path without the row number: 30 random hex digits keep it unique. The chat part
        // comes from just 500 numbers, so many rows share a chat folder.
        e.sRelativePath = "Message/Media/" + std::to_string(4915112345678 + int64_t(rng() % 500)) + "@s.whatsapp.net/" +
                          Hex(rng, 1) + "/" + Hex(rng, 1) + "/" + Hex(rng, 8) + "-" + Hex(rng, 4) + "-" + Hex(rng, 4) +
                          "-" + Hex(rng, 12) + ".jpg";
    } else if (kind < 84) {
        e.sDomain = "HomeDomain";
        static const char* kDir[] = {"Library/SMS/Attachments/", "Library/Caches/com.apple.", "Library/Preferences/com.apple.",
                                     "Library/Recordings/"};
        // Two of the prefixes end in the middle of a name, so the hex digits complete it, as in
        // Library/Caches/com.apple.3f/a0/12.dat.
        e.sRelativePath = std::string(kDir[rng() % 4]) + Hex(rng, 2) + "/" + Hex(rng, 2) + "/" + n + ".dat";
    } else if (kind < 95) {
        e.sDomain = "AppDomain-com.example.app" + std::to_string(rng() % 150);
        e.sRelativePath = "Library/Caches/" + Hex(rng, 16) + "/" + n + ".cache";
    } else if (kind < 97) {
        e.sDomain = "AppDomainPlugin-com.example.app" + std::to_string(rng() % 50) + ".widget";
        e.sRelativePath = "Library/Preferences/" + n + ".plist";
    } else {
        e.sDomain = "MediaDomain";
        e.sRelativePath = "Media/PhotoData/" + Hex(rng, 2) + "/" + n;
        e.bFolder = true;
    }
    if (!e.bFolder) e.bytes.assign(1 + rng() % 20, 'x');  // only the size matters: the blob carries it
    // Falls between May 2014 and September 2020 as Unix time. Of the three times set from it, the
    // last is the earliest and the second the latest.
    const int64_t base = 1400000000 + int64_t(rng() % 200000000);
    e.times = {base + 1000, base + 2000, base};
    // Many real entries carry extended attributes; they bring a row to about 1 KB on average.
    if (rng() % 100 < 25) e.extendedAttributes.assign(100 + rng() % 400, char('a' + rng() % 26));
    return e;
}

// Runs a string of several statements, stopping at the first that fails. SQLite allocates the
// error text, which is why it goes back through sqlite3_free.
bool Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "error");
    sqlite3_free(message);
    return false;
}

// Builds under a temporary name and renames at the end, so an interrupted build never leaves a
// partial file under the name main looks for. A leftover from such a build is removed first, as
// its tables would make CREATE TABLE fail.
bool Generate(const std::filesystem::path& file, int64_t rows) {
    const auto temp = file.string() + ".partial";
    std::filesystem::remove(temp);
    sqlite3* raw = nullptr;
    if (sqlite3_open(temp.c_str(), &raw) != SQLITE_OK) return false;
    SqliteDb db(raw);
    // The page size must be set before the first table is created. Journal and syncing can be off
    // because a broken build is simply made again. The negative cache size counts KiB, here 256
    // MiB, and BEGIN puts all the inserts into one transaction instead of one each.
    if (!Exec(db.get(), "PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                        "PRAGMA cache_size=-262144;"
                        "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);"
                        "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);"
                        "BEGIN;"))
        return false;
    sqlite3_stmt* rawSt = nullptr;
    // A repeated fileID is dropped without an error, so MakeEntry has to give unique paths: with
    // one row missing, CountRows would not match and main would build again on each run.
    sqlite3_prepare_v2(db.get(), "INSERT OR IGNORE INTO Files VALUES (?, ?, ?, ?, ?)", -1, &rawSt, nullptr);
    SqliteStmt st(rawSt);
    // The fixed seed makes the rows repeatable, so that timings from separately built caches can
    // be compared.
    std::mt19937_64 rng(20240601);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < rows; ++i) {
        const BackupEntry e = MakeEntry(rng, i);
        const std::string id = LowerId(e.sDomain, e.sRelativePath);
        const auto blob = KeyedArchiveWriter::FileBlob(e, uint64_t(i) + 1000);
        // SQLITE_STATIC means that SQLite keeps the pointer and copies nothing: id, e and blob
        // must stay unchanged until the step below is done. Every parameter is bound anew for the
        // next row.
        sqlite3_bind_text(st.get(), 1, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 2, e.sDomain.data(), int(e.sDomain.size()), SQLITE_STATIC);
        sqlite3_bind_text(st.get(), 3, e.sRelativePath.data(), int(e.sRelativePath.size()), SQLITE_STATIC);
        sqlite3_bind_int(st.get(), 4, e.bFolder ? 2 : 1);
        sqlite3_bind_blob(st.get(), 5, blob.data(), int(blob.size()), SQLITE_STATIC);
        if (sqlite3_step(st.get()) != SQLITE_DONE) return false;
        sqlite3_reset(st.get());
        if (i % 100000 == 0 && i > 0) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "generating: %lld rows, %.0f s\n", static_cast<long long>(i), s);
        }
    }
    st.reset();
    // The indexes come after the rows, since sorting them once costs less than updating three
    // trees at every insert.
    if (!Exec(db.get(), "COMMIT;"
                        "CREATE INDEX FilesDomainIdx ON Files(domain);"
                        "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
                        "CREATE INDEX FilesFlagsIdx ON Files(flags);"))
        return false;
    db.reset();
    // Throws on failure. In the child process this ends in an abort, which main sees as a failed
    // build.
    std::filesystem::rename(temp, file);
    return true;
}

// The rows of a cached manifest, to tell whether it is whole (the reader's count is a progress
// total only).
int64_t CountRows(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    if (!std::filesystem::exists(file) || sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed. When
        // the file does not exist the handle is still null, and closing that does nothing.
        sqlite3_close(raw);
        return -1;
    }
    SqliteDb db(raw);
    sqlite3_stmt* rawSt = nullptr;
    sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM Files", -1, &rawSt, nullptr);
    SqliteStmt st(rawSt);
    // A missing Files table leaves no statement, and the result is then -1 as for a missing file,
    // which never equals a real row count.
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

// Sums user and system time over all threads of this process, so it can exceed the wall time. The
// child that builds the manifest is not included.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A high-water mark that never falls. Linux reports it in KiB, hence the division.
long PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <cache folder> [rows] [--bare|--libplist|--fast]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    int64_t rows = 1300000;
    std::string mode = "load";
    // Row count and mode may come in either order, and the last of each wins.
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0)
            mode = argv[i] + 2;
        else
            rows = std::stoll(argv[i]);
    }
    std::filesystem::create_directories(folder);
    // The row count is part of the name, so manifests of different sizes are cached side by side.
    const auto manifest = folder / ("Manifest-" + std::to_string(rows) + ".db");
    if (CountRows(manifest) != rows) {
        std::fprintf(stderr, "building %s (%lld rows, once)\n", manifest.c_str(), static_cast<long long>(rows));
        // Build in a child process, so that the building does not count towards peak memory.
        const pid_t child = fork();
        // _exit keeps the child from running the exit handlers and flushing the stdio buffers it
        // shares in copy with the parent.
        if (child == 0) _exit(Generate(manifest, rows) ? 0 : 1);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "could not build the manifest\n");
            return 1;
        }
    }
    std::printf("manifest: %s, %.0f MB, %lld rows\n", manifest.c_str(),
                double(std::filesystem::file_size(manifest)) / 1e6, static_cast<long long>(rows));

    CMbdbFileParser parser;  // outlives the timing: its records are freed after it
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    size_t kept = 0;
    if (mode == "load") {
        if (!parser.Load(manifest.string(), folder.string(), 10, {})) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        kept = parser.Files().size();
    } else {
        ManifestDbReader reader;
        if (!reader.Open(manifest.string())) return 1;
        // Collects something from every row and is tested after the walk, so that the compiler
        // cannot drop the reading as unused.
        uint64_t sum = 0;
        size_t unrecognised = 0;
        reader.ForEachRow([&](const ManifestDbRow& row) {
            ++kept;
            if (mode == "bare") {
                sum += row.sDomain.size() + row.sRelativePath.size() + row.file.size();
            } else if (mode == "libplist") {
                if (auto info = ReadManifestFileBlobWithLibplist(row.file)) sum += info->nSize.value_or(0);
            } else {
                // Any mode other than load, bare and libplist ends up here. A blob that is not
                // recognised is only counted, not read again with libplist.
                const auto fast = BplistFileInfoReader::Read(row.file);
                sum += fast.info.nSize.value_or(0);
                if (!fast.Ok()) ++unrecognised;
            }
            return true;
        });
        if (sum == 42) std::printf(" ");
        if (unrecognised) std::printf("fast reader: %zu blobs not recognised\n", unrecognised);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::printf("mode %s: %zu records of %lld rows\n", mode.c_str(), kept, static_cast<long long>(rows));
    // The rate divides the rows asked for, not the records kept, by wall time: 1300000 rows in 2 s
    // print as 650000.
    std::printf("rows/s=%.0f seconds=%.2f cpu_seconds=%.2f peak_rss_mb=%ld\n", double(rows) / seconds, seconds, cpu,
                PeakRssMb());
    if (std::getenv("MALLOC_REPORT")) {
        const auto mi = mallinfo2();
        std::printf("heap arena=%zu MB in use=%zu MB free=%zu MB mmapped=%zu MB free chunks=%zu\n", mi.arena >> 20,
                    mi.uordblks >> 20, mi.fordblks >> 20, mi.hblkhd >> 20, mi.ordblks);
    }
    // Needed because _exit does not flush stdio: with output going to a pipe or file, the results
    // would be lost.
    std::fflush(stdout);
    _exit(0);  // the records are not freed one by one: the process ends here

}
