// The media records' day: each file's times are the local midnight of its day, converted once per
// run of files of one day, and the same, byte for byte, as a conversion per file gives, also on
// days whose clock moves and in zones that move it at midnight.
#include "LocalMidnights.h"
#include "PhoneDataDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets TZ for the test's life (POSIX rules: no zone database needed), and sets it back.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Nodes of the days, three files a day, each a run (newest first, as the media pass sorts them).
ScanNodeList<MediaFileNode> FilesOf(const std::vector<std::string>& days) {
    ScanNodeList<MediaFileNode> list;
    for (const std::string& day : days)
        for (int i = 0; i < 3; ++i) {
            MediaFileNode* node = list.EmplaceBack();
            node->sDay = day;
            node->eFileType = i % 2;
            node->sFileName = day + "-" + std::to_string(i) + ".jpg";
        }
    return list;
}

int conversions = 0;
std::optional<int64_t> CountedMidnight(std::string_view day) {
    ++conversions;
    return LocalMidnight(day);
}

}  // namespace

// Each zone's days around its clock changes: every record's times are what a conversion per file
// gives (as the records were made before), and the days that show it are pinned. Glibc's mktime
// answers a midnight that falls twice (a zone that sets its clock back from 01:00 to 00:00) from
// the offset of its last answer: the day after it gives summer time's, the day before winter's.
TEST(LocalMidnights, RecordsKeepTheMidnightAConversionPerFileGives) {
    const struct {
        const char* zone;
        std::vector<std::string> days;  // newest first
        std::vector<std::pair<const char*, int64_t>> pinned;
    } cases[] = {
        // Summer time from 02:00 to 03:00 on 26 March, back from 03:00 to 02:00 on 29 October.
        {"CET-1CEST,M3.5.0,M10.5.0/3",
         {"2023-10-30", "2023-10-29", "2023-10-28", "2023-03-27", "2023-03-26", "2023-03-25"},
         {{"2023-03-26", 1679785200},
          {"2023-03-27", 1679868000},
          {"2023-10-29", 1698530400},
          {"2023-10-30", 1698620400}}},
        // The clock moves at midnight: on 15 October 2023 it goes to 01:00 (no midnight that day),
        // on 18 February 2024 back to 23:00 of the day before.
        {"BRT3BRST,M10.3.0/0,M2.3.0/0",
         {"2024-02-19", "2024-02-18", "2024-02-17", "2023-10-16", "2023-10-15", "2023-10-14"},
         {{"2023-10-15", 1697338800}, {"2024-02-18", 1708225200}, {"2024-02-17", 1708135200}}},
        // Summer time from midnight on the last Friday of March; back from 01:00 to 00:00 on the
        // last Friday of October (27 October 2023: midnight twice).
        {"EET-2EEST,M3.5.5/0,M10.5.5/1",
         {"2023-10-28", "2023-10-27", "2023-10-26", "2023-03-31", "2023-03-30"},
         {{"2023-10-27", 1698357600}, {"2023-03-31", 1680213600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ZoneForTest zone(c.zone);
        const ScanNodeList<MediaFileNode> files = FilesOf(c.days);
        // A conversion per file, from the same start.
        LocalMidnight("2000-01-01");
        std::vector<int64_t> perFile;
        for (const MediaFileNode& node : files) perFile.push_back(LocalMidnight(node.sDay).value_or(0));
        for (const auto& [day, midnight] : c.pinned) {
            const size_t at = size_t(std::find(c.days.begin(), c.days.end(), day) - c.days.begin()) * 3;
            ASSERT_LT(at, perFile.size()) << day;
            EXPECT_EQ(perFile[at], midnight) << day;
        }

        LocalMidnight("2000-01-01");
        const RecordList<NSDeletedFile> records = FileRecords(&files, "/backup/");
        LocalMidnight("2000-01-01");
        const AttachmentRecords split = SplitAttachments(&files, "/backup/");
        ASSERT_EQ(records.size(), perFile.size());
        ASSERT_EQ(split.pictures.size() + split.media.size(), perFile.size());
        size_t picture = 0, medium = 0, i = 0;
        for (const MediaFileNode& node : files) {
            const NSDeletedFile& fromSplit =
                node.eFileType == 0 ? *split.pictures[picture++] : *split.media[medium++];
            for (const NSDeletedFile* record :
                 {static_cast<const NSDeletedFile*>(records[i].get()), &fromSplit}) {
                EXPECT_EQ(record->mtime, perFile[i]) << node.sFileName;
                EXPECT_EQ(record->atime, perFile[i]) << node.sFileName;
                EXPECT_EQ(record->ctime, perFile[i]) << node.sFileName;
            }
            ++i;
        }
    }
}

// A run of files of one day costs one conversion of it, each a look at the zone file when TZ is
// unset; a day that comes back after another is converted again; a text that is no day is 0.
TEST(LocalMidnights, ADayIsConvertedOncePerRunOfItsFiles) {
    ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    LocalMidnights days(CountedMidnight);
    conversions = 0;
    const char* asked[] = {"2023-10-29", "2023-10-29", "2023-10-29", "2023-10-28",
                           "2023-10-28", "2023-10-29", "",           ""};
    std::vector<int64_t> got;
    for (const char* day : asked) got.push_back(days.Of(day));
    EXPECT_EQ(conversions, 4);
    EXPECT_EQ(got, (std::vector<int64_t>{1698530400, 1698530400, 1698530400, 1698444000, 1698444000,
                                         1698530400, 0, 0}));
}
