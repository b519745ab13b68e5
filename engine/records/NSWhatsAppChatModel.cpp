/*
 * Turns a message's stored file name into a backed-up file through the scan's lookup, and picks
 * the text shown for the message.
 */
#include "NSWhatsAppChatModel.h"

#include "LocalizedText.h"
#include "RecordMediaPath.h"

namespace {
constexpr int64_t kTypeNotice = 6;
constexpr int64_t kTypeSystem = 10;
}  // namespace

std::optional<BackupFilePath> NSWhatsAppChatModel::ResolveFile(bool thumbnail) const {
    if (sFile.empty()) return std::nullopt;
    // sRoot already ends with "/", so "Message/" is joined without another.
    auto devicePath = DevicePathInside(sRoot + "Message/", sFile);
    if (!devicePath || !Resources) return BackupFilePath();
    if (thumbnail) devicePath = WithThumbExtension(*devicePath);
    return Resources->SearchWhatsAppResources(*devicePath);
}

std::string NSWhatsAppChatModel::ChatTXT() const {
    if (eType == kTypeNotice || eType == kTypeSystem) return LocalizedText("WXChatRecordSys");
    return sMsg;
}
