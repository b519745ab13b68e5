/*
 * Interprets Content in one of three ways: as the stem of a media path, as "^"-joined fields, or
 * as text to show. The caller must pick the reading that fits the message, since only AnalysisTXT
 * looks at eType. Each reading works on copies, so the record stays unchanged.
 */
#include "NSWxChatModel.h"

#include "LocalizedText.h"
#include "RecordMediaPath.h"
#include "TextHelpers.h"
#include "WxSystemText.h"

#include <string_view>

namespace {

constexpr int64_t kKindSticker = 47;

std::string_view EndingOf(NSWxChatModel::MediaFile which) {
    switch (which) {
        case NSWxChatModel::MediaFile::PicThum: return ".pic_thum";
        case NSWxChatModel::MediaFile::VideoThum: return ".video_thum";
        case NSWxChatModel::MediaFile::PicImage: return ".pic";
        case NSWxChatModel::MediaFile::Video: return ".mp4";
        case NSWxChatModel::MediaFile::Audio: return ".aud";
    }
    // Reached only by a value outside the enumerators; the path is then Content without an ending.
    return {};
}

// The content's fields, padded with empty texts to at least count; an empty content has none.
std::vector<std::string> ContentFields(const std::string& content, size_t count) {
    std::vector<std::string> fields;
    if (!content.empty()) fields = SplitByDelimiters(content, "^");
    // Only ever grows the list, so the fixed indexes used by the callers stay in range when fields
    // are missing; surplus fields are kept.
    if (fields.size() < count) fields.resize(count);
    return fields;
}

}  // namespace

BackupFilePath NSWxChatModel::MediaFilePath(MediaFile which) const {
    if (!Resources) return {};
    const auto devicePath = DevicePathInside(sRoot + "/", Content + std::string(EndingOf(which)));
    if (!devicePath) return {};
    return Resources->SearchWXResources(*devicePath);
}

std::optional<std::vector<uint8_t>> NSWxChatModel::PicImageData() const {
    return ReadFileBytes(MediaFilePath(MediaFile::PicImage));
}

void NSWxChatModel::AnalysisCall(const CallHandler& handler) const {
    if (!handler) return;
    const auto f = ContentFields(Content, 2);
    // Padding leaves f[0] empty for an empty Content, so that case needs its own "0".
    const std::string inviteType = Content.empty() ? "0" : f[0];
    const int64_t seconds = LeadingIntegerValue(f[1]);
    std::string text;
    // "1^95" gives 95 / 60 = 1 and 95 % 60 = 35. Minutes don't roll over into hours: 3700 seconds
    // gives 61 and 40. A missing or non-numeric duration reads as 0 and takes the other branch.
    if (seconds > 0) {
        // "Call duration: 1:35": a space after the label's colon.
        text = FillPlaceholders("%@: %d:%d", {LocalizedText("CallFormat2"), std::to_string(seconds / 60),
                                             std::to_string(seconds % 60)});
    } else {
        text = LocalizedText("CallFormat1");
    }
    handler(inviteType, text);
}

void NSWxChatModel::AnalysisURL(const URLHandler& handler) const {
    if (!handler) return;
    const auto f = ContentFields(Content, 4);
    // The handler's order differs from the stored one, so the indexes run 3, 2, 0, 1.
    handler(f[3], f[2], f[0], f[1]);
}

void NSWxChatModel::AnalysisBcard(const BcardHandler& handler) const {
    if (!handler) return;
    const auto f = ContentFields(Content, 3);
    handler(f[1], FillPlaceholders("%@:%@", {LocalizedText("WXSMSNum"), f[0]}), f[2]);
}

std::string NSWxChatModel::AnalysisTXT() const {
    if (IsSystemKind(eType)) {
        // The label, then what the message says.
        const std::string label = LocalizedText("WXChatRecordSys");
        const std::string text = WxReadableSystemText(Content);
        // Without readable text the label stands alone, with no trailing space.
        return text.empty() ? label : label + " " + text;
    }
    if (eType == kKindSticker) return FillPlaceholders("[%@]", {LocalizedText("WxTypeExp")});
    return Content;
}
