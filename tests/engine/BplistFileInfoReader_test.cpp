#include "BplistFileInfoReader.h"
#include "CHandles.h"
#include "KeyedArchiveWriter.h"
#include "ManifestFileBlob.h"
#include "PlistBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

BackupEntry Entry(uint64_t size, BackupTimes times, std::string xattrs = {}) {
    BackupEntry e;
    e.sDomain = "CameraRollDomain";
    e.sRelativePath = "Media/DCIM/100APPLE/IMG_0001.JPG";
    e.bytes = std::string(size, 'x');
    e.times = times;
    e.extendedAttributes = std::move(xattrs);
    return e;
}

// A keyed archive whose file dictionary has extra keys (over 15 entries need the extended
// count form) and, optionally, a key that libplist writes as UTF-16, a Size of another kind (or
// none: null), and an array of `sharedTexts` references to one text of 4 KiB.
std::vector<uint8_t> CustomArchive(int extraKeys, int extraObjects, bool utf16Key, plist_t size, bool binary = true,
                                   int sharedTexts = 0) {
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t file = plist_new_dict();
    for (int i = 0; i < extraKeys; ++i)
        plist_dict_set_item(file, ("Key" + std::to_string(i)).c_str(), plist_new_uint(uint64_t(i) * 1000));
    if (utf16Key) plist_dict_set_item(file, "Gr\xC3\xB6\xC3\x9F" "e", plist_new_uint(1));
    if (size) plist_dict_set_item(file, "Size", size);
    plist_dict_set_item(file, "LastModified", plist_new_uint(1600000000));
    plist_dict_set_item(file, "Birth", plist_new_uint(1300000000));
    plist_array_append_item(objects, file);
    for (int i = 0; i < extraObjects; ++i) plist_array_append_item(objects, plist_new_string(std::string("o").append(std::to_string(i)).c_str()));
    if (sharedTexts > 0) {
        plist_t shared = plist_new_array();  // libplist's writer stores the equal texts once
        const std::string text(4096, 's');
        for (int i = 0; i < sharedTexts; ++i) plist_array_append_item(shared, plist_new_string(text.c_str()));
        plist_array_append_item(objects, shared);
    }
    plist_dict_set_item(root.get(), "$objects", objects);
    return PlistBytes(root.get(), binary);
}

}  // namespace

// The fast reader agrees with libplist on archives as the fixture writer makes them, for
// values that take 1, 2, 4 and 8 bytes and blobs whose offsets need more than one byte.
TEST(BplistFileInfoReader, ReadsRealArchivesLikeLibplist) {
    struct Case { uint64_t size; BackupTimes times; size_t xattrBytes; };
    const Case cases[] = {
        {1, {0, 1, 2}, 0},
        {200, {255, 256, 65535}, 0},
        {70000, {1500000000, 1500000001, 1400000000}, 0},
        {5000000, {5000000000, 4294967296, 2147483648}, 300},
        {3, {-1, -2, 1}, 70000},  // negative times as 8-byte two's complement; offsets need 3 bytes
    };
    for (const auto& c : cases) {
        const auto blob = KeyedArchiveWriter::FileBlob(Entry(c.size, c.times, std::string(c.xattrBytes, 'a')));
        const BplistFileInfoResult fast = BplistFileInfoReader::Read(blob);
        ASSERT_TRUE(fast.Ok()) << "rule " << fast.nFailedRule;
        const ManifestFileInfo want{c.size, c.times.nMtime, c.times.nAtime, c.times.nCtime};
        EXPECT_EQ(fast.info, want) << c.size;
        EXPECT_EQ(ReadManifestFileBlobWithLibplist(blob), want) << c.size;
    }
}

// A binary blob is read by the byte reader whatever encodings its keys and values take, as
// libplist reads them: UTF-16 keys, extended counts, a real size (truncated), a size that is no
// number or missing (unknown, never 0), beside a text of 4 KiB that 250 references spell out
// to a megabyte, which nothing builds. An XML list goes through libplist. Before, the byte
// reader handed every such binary blob to libplist, which built all of it, and read an
// unreadable size as 0.
TEST(BplistFileInfoReader, ReadsEveryEncodingOfItsValuesAsLibplistDoes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        int rule;                     // 0: the byte reader reads it
        std::optional<uint64_t> size; // Size through ReadManifestFileBlob
    };
    const Case cases[] = {
        {"extended counts", CustomArchive(20, 20, false, plist_new_uint(77)), 0, 77},
        {"XML property list", CustomArchive(0, 0, false, plist_new_uint(78), false), 1, 78},
        {"UTF-16 key", CustomArchive(0, 0, true, plist_new_uint(79)), 0, 79},
        {"real Size", CustomArchive(0, 0, false, plist_new_real(80.75)), 0, 80},
        {"string Size", CustomArchive(0, 0, false, plist_new_string("81")), 0, std::nullopt},
        {"NaN Size", CustomArchive(0, 0, false, plist_new_real(std::nan(""))), 0, std::nullopt},
        {"no Size", CustomArchive(0, 0, false, nullptr), 0, std::nullopt},
        {"real Size, a megabyte spelled out", CustomArchive(0, 0, false, plist_new_real(82), true, 250), 0, 82},
        {"string Size in XML", CustomArchive(0, 0, false, plist_new_string("83"), false), 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BplistFileInfoResult fast = BplistFileInfoReader::Read(c.blob);
        EXPECT_EQ(fast.nFailedRule, c.rule);
        const auto info = ReadManifestFileBlob(c.blob);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->nSize, c.size);
        EXPECT_EQ(info->nLastModified, 1600000000);
        EXPECT_EQ(info->nLastStatusChange, 0) << "a missing time reads as 0";
        EXPECT_EQ(info->nBirth, 1300000000);
        // libplist reads the same values where its limits let it read the blob at all.
        if (const auto reference = ReadManifestFileBlobWithLibplist(c.blob)) {
            EXPECT_EQ(*reference, *info);
        }
    }
}

// Damaged trailers and references are rejected by the rule that guards them.
TEST(BplistFileInfoReader, DamagedBytesNameTheirRule) {
    const auto good = KeyedArchiveWriter::FileBlob(Entry(10, {}));
    const size_t n = good.size();
    auto damaged = [&](auto change) { auto b = good; change(b); return b; };
    auto put64 = [](std::vector<uint8_t>& b, size_t at, uint64_t v) { for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(v >> (56 - 8 * i)); };
    const uint8_t offsetSize = good[n - 26];
    const uint64_t table = [&] { uint64_t t = 0; for (int i = 0; i < 8; ++i) t = t << 8 | good[n - 8 + i]; return t; }();
    struct Case { const char* what; std::vector<uint8_t> blob; int rule; };
    const Case cases[] = {
        {"empty", {}, 1},
        {"magic", damaged([](auto& b) { b[7] = '1'; }), 1},
        {"shorter than a trailer", std::vector<uint8_t>(good.begin(), good.begin() + 40), 1},
        {"offset size 0", damaged([&](auto& b) { b[n - 26] = 0; }), 2},
        {"reference size 9", damaged([&](auto& b) { b[n - 25] = 9; }), 2},
        {"no objects", damaged([&](auto& b) { put64(b, n - 24, 0); }), 2},
        {"top past the objects", damaged([&](auto& b) { put64(b, n - 16, 1000); }), 2},
        {"table inside the header", damaged([&](auto& b) { put64(b, n - 8, 3); }), 3},
        {"table in the trailer", damaged([&](auto& b) { put64(b, n - 8, n - 8); }), 3},
        {"object count overflows", damaged([&](auto& b) { put64(b, n - 24, UINT64_MAX / 2); put64(b, n - 16, 0); }), 3},
        {"top offset into the trailer", damaged([&](auto& b) {
             uint64_t top = 0; for (int i = 0; i < 8; ++i) top = top << 8 | b[n - 16 + i];
             for (int i = 0; i < offsetSize; ++i) b[table + top * offsetSize + i] = 0xFF; }), 4},
        {"top is no dictionary", damaged([&](auto& b) {
             uint64_t top = 0; for (int i = 0; i < 8; ++i) top = top << 8 | b[n - 16 + i];
             uint64_t at = 0; for (int i = 0; i < offsetSize; ++i) at = at << 8 | b[table + top * offsetSize + i];
             b[at] = 0xA0 | (b[at] & 0x0F); }), 6},
        {"top dictionary count past the table", damaged([&](auto& b) {
             uint64_t top = 0; for (int i = 0; i < 8; ++i) top = top << 8 | b[n - 16 + i];
             uint64_t at = 0; for (int i = 0; i < offsetSize; ++i) at = at << 8 | b[table + top * offsetSize + i];
             b[at] = 0xDF; b[at + 1] = 0x13; for (int i = 2; i < 10; ++i) b[at + i] = 0x7F; }), 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BplistFileInfoReader::Read(c.blob).nFailedRule, c.rule) << c.what;
        ReadManifestFileBlob(c.blob);  // the readers cope with the same bytes
    }
}

// Every single damaged byte and every cut: no read outside the blob (checked under the
// sanitizers), and where both readers accept the bytes they agree.
TEST(BplistFileInfoReader, EveryDamagedByteAndCutIsSafe) {
    const auto good = KeyedArchiveWriter::FileBlob(Entry(4242, {1500000000, 1500000001, 1400000000}, "xattr"));
    int agreed = 0;
    auto check = [&](const std::vector<uint8_t>& blob, size_t where) {
        const BplistFileInfoResult fast = BplistFileInfoReader::Read(blob);
        if (!fast.Ok()) return;
        const auto slow = ReadManifestFileBlobWithLibplist(blob);
        if (!slow) return;
        EXPECT_EQ(fast.info, *slow) << "at " << where;
        ++agreed;
    };
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x10)}) {
            auto blob = good;
            blob[at] ^= mask;
            check(blob, at);
        }
        check(std::vector<uint8_t>(good.begin(), good.begin() + at), at);
    }
    EXPECT_GT(agreed, 0);
}
