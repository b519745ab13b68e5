/*
 * Converts between byte offsets and page numbers counted from 1, widening to 64 bits before
 * multiplying, while the page size and page count come from the caller. The functions keep no
 * state between calls.
 */
#include "DatabasePage.h"

#include <algorithm>
#include <array>

std::optional<sqlitefmt::DatabaseHeader> ReadDatabaseHeader(const RawFile& file) {
    std::array<uint8_t, sqlitefmt::kFileHeaderSize> first{};
    if (!file.ReadAt(0, first)) return std::nullopt;
    return sqlitefmt::ParseDatabaseHeader(first);
}

uint32_t DatabasePageCount(const RawFile& file, uint32_t pageSize) {
    if (pageSize == 0) return 0;
    // Rounds up: with 4096-byte pages, 8193 bytes make 3 pages.
    const uint64_t pages = (file.Size() + pageSize - 1) / pageSize;
    return static_cast<uint32_t>(std::min<uint64_t>(pages, UINT32_MAX));
}

std::vector<PageRun> DatabaseDataRuns(const RawFile& file, uint32_t pageSize, uint32_t pages) {
    std::vector<PageRun> runs;
    if (pageSize == 0) return runs;
    for (const FileStretch& stretch : file.DataStretches()) {
        // A stretch's end is exclusive: with 4096-byte pages, bytes 4096 to 12289 give pages 2 to
        // 4, as byte 12288 opens page 4.
        const uint64_t first = stretch.begin / pageSize + 1;
        const uint64_t last = std::min<uint64_t>((stretch.end + pageSize - 1) / pageSize, pages);
        if (first > last) continue;
        // Adjacent runs merge too; the 64-bit sum keeps last + 1 from wrapping to 0.
        if (!runs.empty() && first <= uint64_t{runs.back().last} + 1)  // a page of both stretches
            runs.back().last = std::max(runs.back().last, static_cast<uint32_t>(last));
        else
            runs.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last)});
    }
    return runs;
}

uint64_t PagesIn(std::span<const PageRun> runs) {
    uint64_t pages = 0;
    for (const PageRun& run : runs) pages += uint64_t{run.last} - run.first + 1;
    return pages;
}

bool ReadDatabasePage(const RawFile& file, uint32_t pageSize, uint32_t page, std::span<uint8_t> out, uint32_t offset) {
    // Page 0 would wrap in page - 1, and testing offset first keeps pageSize - offset from
    // wrapping.
    if (page == 0 || offset > pageSize || out.size() > pageSize - offset) return false;
    const uint64_t at = uint64_t{page - 1} * pageSize + offset;
    const uint64_t size = file.Size();
    if (at >= size) return false;
    const size_t present = static_cast<size_t>(std::min<uint64_t>(out.size(), size - at));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(present), out.end(), uint8_t{0});
    return file.ReadAt(at, out.first(present));
}
