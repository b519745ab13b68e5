// The media pass of CScanManager: picks photos, videos, voice memos and attachments out of the
// manifest's groups by their extension. Each step walks a copy of its group, newest first by the
// third manifest time, and appends one MediaFileNode per file of a suffix class.
#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "ScanCategory.h"
#include "TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

enum SuffixClass : int32_t { kPhoto = 0, kVideo = 1, kAudio = 2, kOther = 3 };

// How a step names what it finds beyond "%.6d.<extension>".
enum class MediaNaming { Plain, WeChat, WhatsApp };

// The messengers' picture caches, saved as pictures.
constexpr std::array<std::string_view, 5> kPictureCacheExts = {"pic", "pic_thum", "video_thum", "pic_hd", "pic_mid"};

// The local day ("%Y-%m-%d") of a time. Local midnight falls on a quarter hour of UTC in every
// time zone, so one quarter hour has one day; files come sorted by time, and neighbours mostly
// share their quarter hour or at least their day text.
class LocalDayCache {
public:
    const std::string& DayOf(int64_t t) {
        const int64_t block = t >= 0 ? t / kBlock : (t - kBlock + 1) / kBlock;
        if (!m_valid || block != m_block) {
            m_day = FormatLocalTime(t, "%Y-%m-%d");
            m_day.shrink_to_fit();
            m_block = block;
            m_valid = true;
        }
        return m_day;
    }

private:
    static constexpr int64_t kBlock = 15 * 60;
    bool m_valid = false;
    int64_t m_block = 0;
    std::string m_day;
};

std::string GeneratedName(int32_t number, std::string_view ext) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.6d.", number);
    return digits + std::string(ext);
}

std::string_view SavedExtension(MediaNaming naming, int32_t cls, std::string_view ext) {
    if (naming != MediaNaming::Plain && cls == kPhoto &&
        std::find(kPictureCacheExts.begin(), kPictureCacheExts.end(), ext) != kPictureCacheExts.end())
        return "jpg";
    if (naming == MediaNaming::WhatsApp && cls == kAudio && ext == "opus") return "mp3";  // bytes unchanged
    return ext;
}

}  // namespace

struct CScanManager::MediaStep {
    int group;
    bool withOther;  // the attachment steps test the "other" class too
    // Target list per class (the media step: photo, video, voice memo; attachments: one list).
    // Numbers count per class, which in the media step is per target list.
    std::array<ScanNodeList<MediaFileNode>*, 4> targets;
    MediaNaming naming;
};

void CScanManager::ScanMedia() {
    constexpr uint32_t kMediaGroupBits = 0x80 | 0x100 | 0x800;
    auto groupSize = [this](int group) -> int64_t {
        const BackupFileList* list = pFileParser->GetFileList(group);
        return list ? int64_t(list->size()) : 0;
    };
    int64_t total = 0;
    if (Asked(kMediaGroupBits)) total += groupSize(kGroupMedia);
    if (Asked(ToMask(ScanCategory::SmsAttach))) total += groupSize(kGroupMessages);
    if (Asked(ToMask(ScanCategory::MemoAttach))) total += groupSize(kGroupNotes);
    if (Asked(ToMask(ScanCategory::WxAttach))) total += groupSize(kGroupWeChat);
    if (Asked(ToMask(ScanCategory::WaSmsAttach))) total += groupSize(kGroupWhatsApp);
    const int32_t total32 = int32_t(std::min<int64_t>(total, INT32_MAX));
    int32_t done = 0;

    if (Asked(kMediaGroupBits)) {
        if (IsStopped()) return;
        ScanMediaStep({kGroupMedia, false, {&PhotoList, &VideoList, &VoiceMemoList, nullptr}, MediaNaming::Plain},
                      done, total32);
        Report(ToMask(ScanCategory::Photo), &PhotoList);
        Report(ToMask(ScanCategory::Video), &VideoList);
        Report(ToMask(ScanCategory::VoiceMemo), &VoiceMemoList);
    }
    struct Attachments {
        ScanCategory kind;
        int group;
        ScanNodeList<MediaFileNode>* list;
        MediaNaming naming;
    };
    const Attachments attachments[] = {
        {ScanCategory::SmsAttach, kGroupMessages, &SmsAttachList, MediaNaming::Plain},
        {ScanCategory::MemoAttach, kGroupNotes, &MemoAttachList, MediaNaming::Plain},
        {ScanCategory::WxAttach, kGroupWeChat, &WxAttachList, MediaNaming::WeChat},
        {ScanCategory::WaSmsAttach, kGroupWhatsApp, &WaAttachList, MediaNaming::WhatsApp},
    };
    for (const Attachments& a : attachments) {
        if (!Asked(ToMask(a.kind))) continue;
        if (IsStopped()) return;  // media kinds not yet started are not reported
        ScanMediaStep({a.group, true, {a.list, a.list, a.list, a.list}, a.naming}, done, total32);
        Report(ToMask(a.kind), a.list);
    }
}

void CScanManager::ScanMediaStep(const MediaStep& step, int32_t& done, int32_t total) {
    if (IsStopped() || !pFileParser) return;
    const BackupFileList* group = pFileParser->GetFileList(step.group);
    if (!group || group->empty()) return;
    // A sorted copy: the manifest reader's lists keep manifest order for every later lookup.
    BackupFileList sorted = *group;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BackupFileRecord* a, const BackupFileRecord* b) { return a->nCtime > b->nCtime; });

    const SuffixSet* classes[] = {&m_photoSuffix, &m_videoSuffix, &m_audioSuffix, &m_otherSuffix};
    const int classCount = step.withOther ? 4 : 3;
    std::array<int32_t, 4> numbers{};  // last number given, per class
    LocalDayCache days;
    std::string ext;
    for (const BackupFileRecord* record : sorted) {
        if (IsStopped()) break;
        ++done;
        ReportProgress(0, 1, done, total, false);
        const std::string_view path = record->DevicePath();
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos) continue;
        const std::string_view name = path.substr(slash + 1);
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) continue;
        ext.assign(name.substr(dot + 1));
        AsciiToLower(ext);
        int cls = 0;
        while (cls < classCount && !classes[cls]->Contains(ext)) ++cls;
        if (cls == classCount) continue;

        ScanNodeList<MediaFileNode>* target = step.targets[cls];
        int32_t& number = numbers[cls];
        auto node = std::make_unique<MediaFileNode>();
        node->eFileType = cls;
        node->sDay = days.DayOf(record->nCtime);
        node->sLocation = record->Location(nIosMajor);
        node->sFileName = GeneratedName(++number, SavedExtension(step.naming, cls, ext));
        target->PushBack(std::move(node));
    }
}
