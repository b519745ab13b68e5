/*
 * Writes page images to a side file, ties that file to one state of a database, and later reads it
 * back only if the tie still holds. The writer streams images straight to disk and holds their
 * entries in memory until Finish, which alone makes the length and the count agree. Binding is a
 * separate step on the finished file, since it records the database as it stands at that moment.
 * Open recomputes the same binding and compares it before it lists a version; images are read on
 * demand.
 */
#include "OlderPageVersions.h"

#include "ByteReader.h"
#include "Fnv1a.h"

#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr char kMagic[8] = {'R', 'C', 'Y', 'O', 'L', 'D', 'P', 'G'};
constexpr uint64_t kHeaderSize = 32;
constexpr uint64_t kEntrySize = 8;
constexpr size_t kBoundBytes = 100;  // the database header

// Keeps the low `bytes` bytes of v, highest first: 4096 in 4 bytes becomes 00 00 10 00.
void PutBe(uint8_t* at, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) *at++ = static_cast<uint8_t>(v >> (8 * i));
}

struct Binding {
    uint64_t size = 0;
    uint64_t headHash = 0;
    bool operator==(const Binding&) const = default;
};

std::optional<Binding> BindingOf(const std::string& database) {
    RawFile file;
    if (!file.Open(database)) return std::nullopt;
    Binding b;
    b.size = file.Size();
    std::array<uint8_t, kBoundBytes> head{};
    // A database shorter than 100 bytes is hashed over the bytes it has.
    const size_t n = b.size < kBoundBytes ? static_cast<size_t>(b.size) : kBoundBytes;
    if (!file.ReadAt(0, std::span(head).first(n))) return std::nullopt;
    b.headHash = Fnv1a(std::span(head).first(n));
    return b;
}

}  // namespace

std::filesystem::path OlderPagesPath(const std::filesystem::path& database) {
    return std::filesystem::path(database.string() + "-older-pages");
}

bool OlderPageVersionWriter::Create(const std::filesystem::path& path, uint32_t pageSize) {
    m_entries.clear();
    m_pageSize = pageSize;
    // The count and binding stay zero here, so a file left with images but no Finish fails Open's
    // length check.
    m_out = std::ofstream(path, std::ios::binary | std::ios::trunc);
    std::array<uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    PutBe(&header[8], pageSize, 4);
    m_out.write(reinterpret_cast<const char*>(header.data()), header.size());
    return m_out.good();
}

bool OlderPageVersionWriter::Add(uint32_t page, uint32_t owner, std::span<const uint8_t> image) {
    if (image.size() != m_pageSize || page == 0 || !m_out) return false;
    m_out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    uint8_t entry[kEntrySize];
    PutBe(entry, page, 4);
    PutBe(entry + 4, owner, 4);
    // Entry i describes image i, so both must be added in the same order.
    m_entries.insert(m_entries.end(), entry, entry + kEntrySize);
    return m_out.good();
}

bool OlderPageVersionWriter::Finish() {
    // The entries go right behind the last image: with 3 pages of 4096 bytes they start at 12320,
    // and the file ends at 12344.
    m_out.write(reinterpret_cast<const char*>(m_entries.data()), static_cast<std::streamsize>(m_entries.size()));
    uint8_t count[4];
    PutBe(count, m_entries.size() / kEntrySize, 4);
    m_out.seekp(12);
    m_out.write(reinterpret_cast<const char*>(count), sizeof count);
    m_out.close();
    // Stream errors stick, so this also reports a failed earlier write or a failed flush on
    // closing.
    return !m_out.fail();
}

bool BindOlderPageVersions(const std::filesystem::path& path, const std::filesystem::path& database) {
    const auto binding = BindingOf(database.string());
    if (!binding) return false;
    uint8_t bytes[16];
    PutBe(bytes, binding->size, 8);
    PutBe(bytes + 8, binding->headHash, 8);
    // Opening with `in` as well keeps the contents and fails if the file doesn't exist.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(16);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    out.close();
    return !out.fail();
}

void OlderPageVersions::Open(const std::string& database, uint32_t pageSize) {
    Close();
    const std::filesystem::path path = OlderPagesPath(database);
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular) return;  // rule O1
    if (!m_file.Open(path.string())) return;
    std::array<uint8_t, kHeaderSize> header{};
    const auto binding = BindingOf(database);
    if (!binding || !m_file.ReadAt(0, header) || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {  // rule O1
        Close();
        return;
    }
    ByteReader r(header, sizeof kMagic);
    const uint32_t size = *r.U32();
    const uint64_t count = *r.U32();
    // Braced initialisers run left to right, so the size is read before the hash, as they are
    // stored.
    const Binding stored{*r.U64(), *r.U64()};
    if (size != pageSize || m_file.Size() != kHeaderSize + count * (pageSize + kEntrySize) ||  // rules O2, O3
        !(stored == *binding)) {                                                                // rule O4
        Close();
        return;
    }
    // The length check above bounds count by the real file size, and so this allocation too.
    std::vector<uint8_t> entries(count * kEntrySize);
    if (!m_file.ReadAt(kHeaderSize + count * pageSize, entries)) {
        Close();
        return;
    }
    ByteReader e(entries);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t page = *e.U32();
        const uint32_t owner = *e.U32();
        // The offset comes from i, not from the list's length, so a left-out entry doesn't shift
        // the images after it.
        if (page != 0) m_versions.push_back({page, owner, kHeaderSize + i * pageSize});  // rule O5
    }
}

void OlderPageVersions::Close() {
    m_file.Close();
    m_versions.clear();
}

bool OlderPageVersions::ReadImage(const OlderPageVersion& version, std::span<uint8_t> out) const {
    return m_file.ReadAt(version.imageOffset, out);
}
