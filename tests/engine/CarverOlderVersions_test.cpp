// The page versions that a write-ahead log superseded: the file that keeps them beside a private
// copy, read only when sound and bound to the copy.
#include "OlderPageVersions.h"
#include "FileDamage.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096;

}  // namespace

TEST(CarverOlderVersions, TheFileIsReadOnlyWhenSoundAndBoundToTheDatabase) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& versions, const fs::path& database)> change;
        uint32_t pageSize;
        std::vector<uint32_t> pages;  // the versions read
    };
    const uint64_t entries = 32 + 3 * uint64_t{kPage};
    const Case cases[] = {
        {"sound", {}, kPage, {2, 5, 7}},
        {"rule O1: the magic", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 0, {'X'}); }, kPage, {}},
        {"rule O2: another page size", {}, 1024, {}},
        {"rule O3: one byte short", [](const fs::path& v, const fs::path&) { fs::resize_file(v, fs::file_size(v) - 1); },
         kPage, {}},
        {"rule O3: a count past the images", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 15, {4}); }, kPage, {}},
        {"rule O4: the database changed since", [](const fs::path&, const fs::path& d) { OverwriteBytes(d, 40, {9}); }, kPage, {}},
        {"rule O4: never bound", [](const fs::path& v, const fs::path&) { OverwriteBytes(v, 16, std::vector<uint8_t>(16, 0)); },
         kPage, {}},
        {"rule O5: a page number 0", [&](const fs::path& v, const fs::path&) { OverwriteBytes(v, entries + 8, {0, 0, 0, 0}); },
         kPage, {2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("older-file");
        const fs::path database = dir / "copy.db";
        std::ofstream(database, std::ios::binary) << std::string(3 * kPage, 'd');
        OlderPageVersionWriter writer;
        ASSERT_TRUE(writer.Create(OlderPagesPath(database), kPage));
        for (uint32_t page : {2u, 5u, 7u}) ASSERT_TRUE(writer.Add(page, 1, std::vector<uint8_t>(kPage, uint8_t(page))));
        ASSERT_TRUE(writer.Finish());
        ASSERT_TRUE(BindOlderPageVersions(OlderPagesPath(database), database));
        if (c.change) c.change(OlderPagesPath(database), database);

        OlderPageVersions versions;
        versions.Open(database.string(), c.pageSize);
        std::vector<uint32_t> pages;
        std::vector<uint8_t> image(c.pageSize);
        for (const OlderPageVersion& v : versions.Versions()) {
            pages.push_back(v.page);
            ASSERT_TRUE(versions.ReadImage(v, image));
            EXPECT_EQ(image, std::vector<uint8_t>(kPage, uint8_t(v.page)));
        }
        EXPECT_EQ(pages, c.pages);
    }
}
