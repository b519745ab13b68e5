// The sliding serial-type window and the page scan built on it, held against the plain way of
// reading every offset afresh: the window's sizes and types against serial types read one by one,
// and ScanPage's records against TryRecordAt called at every offset outside the live ranges, on
// pages of random bytes mixed to hit zero runs, text, long varints and reserved types.
#include "CCommonInterFace.h"
#include "CarverTestDb.h"
#include "TempDir.h"
#include "SerialTypeWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace sqlitefmt;

// Byte mixes: each byte is drawn from these groups with the given weights.
struct Mix {
    const char* name;
    int zeros, small, reserved, text, high;
};
constexpr Mix kMixes[] = {
    {"zero runs and text", 6, 2, 0, 6, 1},
    {"long varints", 1, 2, 1, 1, 8},  // runs of bytes >= 0x80, nine-byte varints among them
    {"reserved types", 2, 3, 3, 2, 2},
    {"even", 1, 1, 1, 1, 1},
};

std::vector<uint8_t> RandomBytes(std::mt19937& rng, const Mix& mix, size_t size) {
    std::vector<uint8_t> bytes(size);
    std::discrete_distribution<int> group({double(mix.zeros), double(mix.small), double(mix.reserved),
                                           double(mix.text), double(mix.high)});
    for (size_t i = 0; i < size;) {
        const int g = group(rng);
        const size_t run = 1 + rng() % (g == 0 ? 160 : 6);  // zeros come in runs, as in free space
        for (size_t k = 0; k < run && i < size; ++k, ++i) {
            switch (g) {
                case 0: bytes[i] = 0; break;
                case 1: bytes[i] = static_cast<uint8_t>(1 + rng() % 9); break;
                case 2: bytes[i] = static_cast<uint8_t>(10 + rng() % 2); break;
                case 3: bytes[i] = static_cast<uint8_t>(13 + rng() % 115); break;
                default: bytes[i] = static_cast<uint8_t>(0x80 | rng()); break;
            }
        }
    }
    return bytes;
}

struct Expected {
    SerialTypeWindow::Sizes sizes;
    std::vector<uint32_t> kinds;
    std::vector<uint64_t> typeSizes;
};

// Reads `count` serial types from `offset` one by one; nullopt when one is unreadable or reserved.
std::optional<Expected> ReadAfresh(std::span<const uint8_t> page, uint32_t offset, uint32_t count) {
    Expected e;
    for (uint32_t i = 0; i < count; ++i) {
        const auto t = ReadSerialType(page, offset + e.sizes.header);
        if (!t.length || !t.info) return std::nullopt;
        const uint64_t size = std::min<uint64_t>(t.info->size, uint64_t{1} << 40);
        e.sizes.header += t.length;
        e.sizes.body += size;
        e.kinds.push_back(t.info->kind);
        e.typeSizes.push_back(size);
    }
    return e;
}

}  // namespace

TEST(SerialTypeWindow, SizesAndTypesMatchReadingEveryOffsetAfresh) {
    std::mt19937 rng(7);
    for (const Mix& mix : kMixes) {
        for (uint32_t count : {1u, 3u, 25u, 140u}) {
            const auto page = RandomBytes(rng, mix, 1024);
            SerialTypeWindow window;
            window.Reset(page, count);
            for (uint32_t offset = 0; offset < page.size(); offset += rng() % 8 == 0 ? 1 + rng() % 12 : 1) {
                const auto want = ReadAfresh(page, offset, count);
                const auto got = window.At(offset);
                ASSERT_EQ(got.has_value(), want.has_value()) << mix.name << ", " << count << " types, offset " << offset;
                if (!want) continue;
                ASSERT_EQ(got->header, want->sizes.header) << mix.name << ", offset " << offset;
                ASSERT_EQ(got->body, want->sizes.body) << mix.name << ", offset " << offset;
                std::vector<uint32_t> kinds(count);
                std::vector<uint64_t> sizes(count);
                ASSERT_TRUE(window.CopyTypes(kinds, sizes));
                ASSERT_EQ(kinds, want->kinds) << mix.name << ", offset " << offset;
                ASSERT_EQ(sizes, want->typeSizes) << mix.name << ", offset " << offset;
            }
        }
    }
}

namespace {

// A parser that writes page images straight into the carver's buffer and records every candidate
// it recovers, refusing one kind in one column (and saying so through AcceptsKind).
class PageImageCarver : public CCommonInterFace {
public:
    // The rebuilding of short rows at free-block starts is ScanPage's alone: left out here.
    explicit PageImageCarver(IParserOwner* owner) : CCommonInterFace(owner, 0) { bCarveFreeBlockStarts = false; }

    void SetPage(uint32_t page, const std::vector<uint8_t>& bytes, const CellRanges& live) {
        pPageBuf = bytes;
        if (live.empty()) mapLiveCells.erase(page);
        else mapLiveCells[page] = live;
    }
    std::vector<std::string> ByScanPage(uint32_t page) {
        m_found.clear();
        ScanPage(page, mapLiveCells.count(page) > 0);
        return m_found;
    }
    // The scan as a loop over single offsets: every offset outside the live ranges, in order.
    std::vector<std::string> ByEveryOffset(uint32_t page) {
        m_found.clear();
        for (uint32_t at = SkipLiveCells(page, 0); TryRecordAt(page, at) == 1; at = SkipLiveCells(page, at + 1)) {
        }
        return m_found;
    }

protected:
    bool BindColumns() override { return true; }
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override {
        return AcceptsKind(index, kind);
    }
    // Declared, so that ScanPage passes over these candidates early while TryRecordAt decodes them.
    bool AcceptsKind(int32_t index, uint32_t kind) const override { return !(index == 1 && kind == kKindInt16); }
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override {
        std::string d = std::to_string(record.nPage) + "/" + std::to_string(rowid) + "/" + std::to_string(record.bTruncated);
        for (int32_t i = 0; i < record.nColumns; ++i) {
            d.append(" ").append(std::to_string(record.pKinds[i])).append(":").append(std::to_string(record.pSizes[i]));
            d.append(":").append(std::to_string(record.pValues[i].cell)).append(":").append(record.pValues[i].bytes);
        }
        m_found.push_back(std::move(d));
        return true;
    }

private:
    std::vector<std::string> m_found;
};

struct ScanCase {
    const char* table;
    uint32_t pageSize;
    bool overflow;
};

}  // namespace

TEST(CarverScan, ScanPageReportsWhatEveryOffsetTriedAloneReports) {
    const ScanCase cases[] = {
        {"keyed", 512, false},   // INTEGER PRIMARY KEY: one column less to read
        {"plain", 512, false},
        {"plain", 4096, true},   // with overflow following: candidates may reach past the page
        {"wide", 1024, false},   // a header of more than 127 serial types
    };
    std::string wide = "CREATE TABLE wide(id INTEGER PRIMARY KEY";
    for (int i = 0; i < 140; ++i) wide += ", c" + std::to_string(i);
    wide += ");";
    const TempDir dir("carver-window");
    std::mt19937 rng(11);
    for (const ScanCase& c : cases) {
        const std::string path = (dir / (c.table + std::to_string(c.pageSize) + ".db")).string();
        {
            auto db = carvertest::CreateDatabase(path, c.pageSize);
            carvertest::Exec(db.get(), "CREATE TABLE keyed(id INTEGER PRIMARY KEY, a, b, c, d);"
                                       "CREATE TABLE plain(a, b, c, d, e, f);" + wide);
        }
        IParserOwner owner;
        PageImageCarver carver(&owner);
        ASSERT_TRUE(carver.OpenDatabase(path, c.overflow));
        ASSERT_TRUE(carver.ScanTable(c.table));  // binds the table and sizes the candidate buffers
        size_t found = 0;
        for (const Mix& mix : kMixes) {
            for (int round = 0; round < 4; ++round) {
                CellRanges live;
                if (round % 2) {  // a header and two cells kept live
                    live = {{0, 20}, {c.pageSize / 3, c.pageSize / 3 + 40}, {c.pageSize - 64, c.pageSize}};
                }
                carver.SetPage(2, RandomBytes(rng, mix, c.pageSize), live);
                const auto byOffset = carver.ByEveryOffset(2);
                ASSERT_EQ(carver.ByScanPage(2), byOffset) << c.table << " " << c.pageSize << ", " << mix.name;
                found += byOffset.size();
            }
        }
        EXPECT_GT(found, 0u) << c.table << ": the pages hold candidates that pass";
    }
}
