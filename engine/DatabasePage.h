// DatabasePage: the header and pages of a database file read raw as SQLite reads them, for the
// page survey, the rebuilding of a damaged database and the overflow chains they follow, and for
// every reader that needs the header's page size: a file cut short
// inside its last page still has that page, whose missing end reads as zeros (SQLite's own rule
// for a short read). Free functions over a borrowed file; one thread at a time.
#pragma once

#include "RawFile.h"
#include "SqliteRecordFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The header of the file's first 100 bytes (sqlitefmt::ParseDatabaseHeader); nullopt when they
// cannot be read or break its rules.
std::optional<sqlitefmt::DatabaseHeader> ReadDatabaseHeader(const RawFile& file);

// The pages the file holds, its cut-short last page counted.
uint32_t DatabasePageCount(const RawFile& file, uint32_t pageSize);

// Pages [first, last] of a database file.
struct PageRun {
    uint32_t first = 0;
    uint32_t last = 0;
};

// The runs of pages 1..pages that hold data (RawFile::DataStretches), in order and apart: the
// pages a walk of the file's pages needs to read; the others read as zeros.
std::vector<PageRun> DatabaseDataRuns(const RawFile& file, uint32_t pageSize, uint32_t pages);

// The number of pages the runs hold.
uint64_t PagesIn(std::span<const PageRun> runs);

// Calls visit(page) for every page of the runs, in order, while it returns true; false when a
// call ended the walk. A walk of the file's pages goes over its data runs so: a hole costs nothing.
template <typename Visit>
bool ForEachPageIn(std::span<const PageRun> runs, Visit&& visit) {
    for (const PageRun& run : runs)
        for (uint64_t page = run.first; page <= run.last; ++page)
            if (!visit(static_cast<uint32_t>(page))) return false;
    return true;
}

// Fills `out` (at most a page) from byte `offset` of page `page` (numbered from 1); bytes past
// the end of the file read as zeros. False when the page lies wholly past the end or the file
// cannot be read.
bool ReadDatabasePage(const RawFile& file, uint32_t pageSize, uint32_t page, std::span<uint8_t> out, uint32_t offset = 0);
