/*
 * Runs the media pass of CScanManager over a manifest made up in memory and checks the lists it
 * fills: which files are taken, their class, their saved names and their order. Each test adds
 * records to a FakeManifest, gives the engine its suffix lists, calls Run and then reads the
 * lists. The backup folder named does not exist, so the results rest on the manifest's records
 * alone. Contents ties a list's nodes back to those records, which lets one comparison cover
 * class, name and source file.
 */
#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "FakeManifest.h"
#include "RecordingSink.h"
#include "ScanFileSuffix.h"
#include "TempDir.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <vector>

namespace {

using Found = std::tuple<int32_t, std::string, std::string>;  // class, saved name, device path's file

// Nodes are matched to records by location in its iOS 10 form, so this suits only engines built
// with version 10. The list's own order is kept, so comparing the result checks the sorting too.
std::vector<Found> Contents(const ScanNodeList<MediaFileNode>& list, FakeManifest& manifest, int group) {
    std::vector<Found> out;
    for (const MediaFileNode& n : list) {
        std::string file;
        // A node whose location no record has keeps an empty file name, which none of the expected
        // lists holds, so the comparison fails.
        for (const BackupFileRecord* r : *manifest.GetFileList(group))
            if (r->Location(10) == n.sLocation) file = r->DevicePath().substr(r->DevicePath().rfind('/') + 1);
        out.emplace_back(n.eFileType, n.sFileName, file);
    }
    return out;
}

}  // namespace

TEST(MediaPass, ClassifiesNamesAndOrdersEachStep) {
    FakeManifest manifest;
    struct Entry {
        int group;
        const char* domain;
        const char* path;
        int64_t ctime;
    };
    // Times are out of order within the groups, so a list that merely kept the manifest's order
    // would not pass.
    const Entry entries[] = {
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/IMG_0001.JPG", 100},
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/IMG_0002.png", 300},
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/both.mov", 200},       // photo and video list: photo
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/clip.MP4", 250},
        {kGroupMedia, "MediaDomain", "Library/Recordings/memo.m4a", 50},
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/noextension", 400},
        {kGroupMedia, "CameraRollDomain", "Media/DCIM/notes.db", 400},        // other: not a media step class
        {kGroupMessages, "MediaDomain", "Library/SMS/Attachments/p1.jpg", 10},
        {kGroupMessages, "MediaDomain", "Library/SMS/Attachments/v1.mp4", 20},
        {kGroupMessages, "MediaDomain", "Library/SMS/Attachments/p2.jpeg", 5},
        {kGroupMessages, "HomeDomain", "Library/SMS/sms.db", 30},             // "other" lists db
        {kGroupWeChat, "AppDomain-com.tencent.xin", "Documents/u/Img/x.pic_thum", 2},
        {kGroupWeChat, "AppDomain-com.tencent.xin", "Documents/u/Img/y.pic", 1},
        {kGroupWeChat, "AppDomain-com.tencent.xin", "Documents/u/Audio/v.opus", 3},
        {kGroupWhatsApp, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "Message/Media/a.opus", 1},
        {kGroupWhatsApp, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "Message/Media/b.pic_hd", 2},
    };
    for (const Entry& e : entries) manifest.Add(e.group, e.domain, e.path, e.ctime);
    // A copy, taken before the run, so that a pass that sorted the manifest's own list would be
    // noticed at the end.
    const BackupFileList mediaBefore = *manifest.GetFileList(kGroupMedia);

    RecordingSink sink;
    CScanManager engine(0x80 | 0x100 | 0x800 | 0x200 | 0x4000 | 0x10000, "/nonexistent/backup", {}, 10, &sink,
                        &manifest);
    // The order is photo, video, audio, other. "*.mov;" stands in both of the first two to show
    // that the photo list wins, and the lower-case "*.mp4;" has to match clip.MP4.
    engine.SetSuffixLists("*.jpg;*.png;*.mov;*.jpeg;*.pic_thum;*.pic;*.pic_hd;", "*.mov;*.mp4;",
                          "*.m4a;*.opus;", "*.db;");
    engine.Run();

    using V = std::vector<Found>;
    // Newest first, by times 300, 200 and 100, and numbered in that order, so IMG_0002.png becomes
    // 000001. The saved extension is in lower case, and the newer file without an extension uses
    // up no number.
    EXPECT_EQ(Contents(engine.PhotoList, manifest, kGroupMedia),
              (V{{0, "000001.png", "IMG_0002.png"}, {0, "000002.mov", "both.mov"}, {0, "000003.jpg", "IMG_0001.JPG"}}));
    EXPECT_EQ(Contents(engine.VideoList, manifest, kGroupMedia), (V{{1, "000001.mp4", "clip.MP4"}}));
    EXPECT_EQ(Contents(engine.VoiceMemoList, manifest, kGroupMedia), (V{{2, "000001.m4a", "memo.m4a"}}));
    // Order runs over all classes together (times 30, 20, 10, 5), but each class counts for
    // itself: the database, the video and the first picture are all 000001, and only the second
    // picture is 000002.
    EXPECT_EQ(Contents(engine.SmsAttachList, manifest, kGroupMessages),
              (V{{3, "000001.db", "sms.db"}, {1, "000001.mp4", "v1.mp4"}, {0, "000001.jpg", "p1.jpg"},
                 {0, "000002.jpeg", "p2.jpeg"}}));
    // Both .pic_thum and .pic are saved as .jpg, while .opus keeps its extension here.
    EXPECT_EQ(Contents(engine.WxAttachList, manifest, kGroupWeChat),
              (V{{2, "000001.opus", "v.opus"}, {0, "000001.jpg", "x.pic_thum"}, {0, "000002.jpg", "y.pic"}}));
    // The same .opus suffix is saved as .mp3 in this list, so the saved extension depends on the
    // step as well as on the suffix.
    EXPECT_EQ(Contents(engine.WaAttachList, manifest, kGroupWhatsApp),
              (V{{0, "000001.jpg", "b.pic_hd"}, {2, "000001.mp3", "a.opus"}}));

    // Each node's day is the local day of its third manifest time; the location is the
    // two-character folder form from iOS 10 on.
    const MediaFileNode* first = engine.PhotoList.pHead();
    EXPECT_EQ(first->sDay, FormatLocalTime(300, "%Y-%m-%d"));
    EXPECT_EQ(first->sLocation.substr(2, 1), "/");
    // The manifest reader's group keeps its order.
    EXPECT_EQ(*manifest.GetFileList(kGroupMedia), mediaBefore);

    // One continuous percentage over every visited file.
    ASSERT_EQ(sink.progress.size(), 16u);
    // The total is 7 media, 4 message, 3 WeChat and 2 WhatsApp files. It includes noextension and
    // notes.db, which reach no list, so progress counts files looked at and not files found.
    for (size_t i = 0; i < sink.progress.size(); ++i) {
        EXPECT_EQ(sink.progress[i].category, 0u);
        EXPECT_EQ(sink.progress[i].phase, 1);
        EXPECT_EQ(sink.progress[i].current, int64_t(i + 1));
        EXPECT_EQ(sink.progress[i].total, 16);
    }
}

// Sorting must be stable: d.jpg, a second newer, comes first though it was added last, and a, b
// and c follow in the order they were added.
TEST(MediaPass, EqualTimesKeepManifestOrderAndSameDay) {
    FakeManifest manifest;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) manifest.Add(kGroupMedia, "CameraRollDomain", std::string("Media/") + name, 1500000000);
    manifest.Add(kGroupMedia, "CameraRollDomain", "Media/d.jpg", 1500000001);
    // No sink is given, so the pass also has to run with nobody to report progress to.
    CScanManager engine(0x80, "/nonexistent/backup", {}, 9, nullptr, &manifest);
    engine.SetSuffixLists("*.jpg;", "", "", "");
    engine.Run();
    std::vector<std::string> locations;
    for (const MediaFileNode& n : engine.PhotoList) {
        locations.push_back(n.sLocation);
        // Holds for d.jpg too: its time is 02:40:01 UTC against 02:40:00 for the others, the same
        // local day.
        EXPECT_EQ(n.sDay, FormatLocalTime(1500000000, "%Y-%m-%d"));
    }
    // Read after the run, yet indexed in the order of adding (d.jpg is 3), which relies on the
    // pass leaving the group's order alone.
    const BackupFileList& group = *manifest.GetFileList(kGroupMedia);
    // Below iOS 10 the location is the bare file ID.
    EXPECT_EQ(locations, (std::vector<std::string>{group[3]->sFileId.str(), group[0]->sFileId.str(), group[1]->sFileId.str(),
                                                   group[2]->sFileId.str()}));
}

// The driver hands the configuration's texts (items in capitals) to the engine as they are.
TEST(MediaPass, UsesTheSuffixConfigurationWithoutRegardToCase) {
    TempDir dir;
    {
        // The inner block closes the stream, so the whole text is on disk before
        // InitScanFileSuffix reads it.
        std::ofstream conf(dir / "conf");
        conf << "<Config><PhotoWildcard><Filed FILEEXT=\"*.JPG;\"/><Filed FILEEXT=\"*.HEIC;\"/></PhotoWildcard>"
                "<VideoWildcard><Filed FILEEXT=\"*.MOV;\"/></VideoWildcard>"
                "<AudioWildcard><Filed FILEEXT=\"*.M4A;\"/></AudioWildcard>"
                "<OtherExt><Filed FILEEXT=\"*.PDF;\"/></OtherExt></Config>";
    }
    ScanFileSuffix suffixes;
    // The second file does not exist; loading must succeed from the first alone.
    ASSERT_TRUE(suffixes.InitScanFileSuffix(dir / "conf", dir / "missing-option"));

    FakeManifest manifest;
    // The cases differ from the configuration's capitals and from each other. f.gif matches none
    // of the lists and must be left out.
    const char* files[] = {"Library/SMS/Attachments/a.jpg", "Library/SMS/Attachments/b.HeIc",
                           "Library/SMS/Attachments/c.MOV", "Library/SMS/Attachments/d.m4a",
                           "Library/SMS/Attachments/e.Pdf", "Library/SMS/Attachments/f.gif"};
    for (const char* f : files) manifest.Add(kGroupMessages, "MediaDomain", f);
    CScanManager engine(0x200, "/nonexistent/backup", {}, 10, nullptr, &manifest);
    engine.SetSuffixLists(suffixes.csPhotoSuffix(), suffixes.csVideoSuffix(), suffixes.csAudioSuffix(),
                          suffixes.csOtherSuffix());
    engine.Run();
    std::vector<std::pair<int32_t, std::string>> found;
    for (const MediaFileNode& n : engine.SmsAttachList) found.emplace_back(n.eFileType, n.sFileName);
    // Both photo entries of the configuration count, since .jpg and .heic are each found.
    // Extensions come out in lower case (b.HeIc gives 000002.heic), and numbering starts again at
    // 000001 for each class.
    EXPECT_EQ(found, (std::vector<std::pair<int32_t, std::string>>{
                         {0, "000001.jpg"}, {0, "000002.heic"}, {1, "000001.mov"}, {2, "000001.m4a"}, {3, "000001.pdf"}}));
}
