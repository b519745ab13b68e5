// OlderPageVersions: the file beside a private database copy ("<copy>-older-pages") that keeps
// the table-leaf page versions its write-ahead log superseded before the log was folded in, so
// that the carver can read the rows that only they still hold. The writer makes it once (before
// the fold) and binds it to the folded copy; the carver's reader takes it only when that binding
// holds. Each object owns its file; one thread at a time.
//
// File (all fields big-endian):
//   offset      | size        | meaning
//   0           | 8           | "RCYOLDPG"
//   8           | 4           | page size
//   12          | 4           | version count n
//   16          | 8           | size of the database file it belongs to        (the binding)
//   24          | 8           | FNV-1a hash of that file's first 100 bytes      (the binding)
//   32          | n × page    | the page images
//   32 + n×page | 8 × n       | per image: page number, root page of the table that held it (0: none known)
// Rules: O1 a regular file (not a link, nor a pipe that would block) with the magic; O2 the
// page size equals the database's; O3 the file is exactly as long as n images and n entries;
// O4 the binding equals the database file's; O5 a page number is above 0. A file that breaks
// O1 to O4 is not read; an entry that breaks O5 is left out.
#pragma once

#include "RawFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

struct OlderPageVersion {
    uint32_t page = 0;
    uint32_t owner = 0;  // root page of the table whose leaf it was; 0 when none is known
    uint64_t imageOffset = 0;
};

// "<database>-older-pages".
std::filesystem::path OlderPagesPath(const std::filesystem::path& database);

class OlderPageVersionWriter {
public:
    // Creates (replacing) the file for pages of this size; false when it cannot be made.
    bool Create(const std::filesystem::path& path, uint32_t pageSize);
    bool Add(uint32_t page, uint32_t owner, std::span<const uint8_t> image);
    // Writes the entries and the count; the file is bound to no database yet.
    bool Finish();
    size_t Count() const { return m_entries.size(); }

private:
    std::ofstream m_out;
    uint32_t m_pageSize = 0;
    std::vector<uint8_t> m_entries;
};

// Binds the file at `path` to the database file as it is now (rule O4); false when it cannot.
bool BindOlderPageVersions(const std::filesystem::path& path, const std::filesystem::path& database);

class OlderPageVersions {
public:
    // Opens the file beside the database when it is there and sound (rules O1 to O5); else the
    // object stays empty. Closes what was open before.
    void Open(const std::string& database, uint32_t pageSize);
    void Close();
    const std::vector<OlderPageVersion>& Versions() const { return m_versions; }
    // Reads a version's image (page size bytes); false when it cannot be read whole.
    bool ReadImage(const OlderPageVersion& version, std::span<uint8_t> out) const;

private:
    RawFile m_file;
    std::vector<OlderPageVersion> m_versions;
};
