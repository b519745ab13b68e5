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
    const uint64_t pages = (file.Size() + pageSize - 1) / pageSize;
    return static_cast<uint32_t>(std::min<uint64_t>(pages, UINT32_MAX));
}

bool ReadDatabasePage(const RawFile& file, uint32_t pageSize, uint32_t page, std::span<uint8_t> out, uint32_t offset) {
    if (page == 0 || offset > pageSize || out.size() > pageSize - offset) return false;
    const uint64_t at = uint64_t{page - 1} * pageSize + offset;
    const uint64_t size = file.Size();
    if (at >= size) return false;
    const size_t present = static_cast<size_t>(std::min<uint64_t>(out.size(), size - at));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(present), out.end(), uint8_t{0});
    return file.ReadAt(at, out.first(present));
}
