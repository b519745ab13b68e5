/*
 * Saves each non-empty conversation as a CSV file plus copies of its media, in a folder of its
 * own. RecoryData picks the conversations and makes the parent folder, SaveConversation walks the
 * messages, ContentOf decides what a message type yields, and Row lays out the fields. For media
 * the content stays undecided until the copy has been tried, so the CSV names the file really
 * written. A folder that cannot be made skips only what would have gone inside it.
 */
#include "WhatsAppChatExport.h"

#include <QFileInfo>
#include <QHash>

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "SaveFolder.h"
#include "SaveRun.h"
#include "WhatsAppMessageType.h"

namespace {
using namespace WhatsAppMessageType;

// Stands in for a missing name, content type or content.
const QString kNull = QStringLiteral("null");
const QString kPhotoKey = QStringLiteral("WXChatRecordPhoto");
const QString kAudioKey = QStringLiteral("WXChatRecordAudio");
const QString kVideoKey = QStringLiteral("WXChatRecordVideo");
const QString kOtherKey = QStringLiteral("其他");

}  // namespace

// Media types return no text, only a folder key and a source; a missing path becomes an empty
// BackupFilePath, which SaveConversation takes as nothing to copy.
WhatsAppChatExport::Content WhatsAppChatExport::ContentOf(const NSWhatsAppChatModel& m) {
    auto media = [&](const QString& typeKey, const QString& folderKey) {
        return Content{typeKey, {}, folderKey, m.ChatImageFilePath().value_or(BackupFilePath())};
    };
    switch (m.eType) {
    case kText: return {QStringLiteral("WXChatRecordText"), CsvFile::Text(m.ChatTXT()), {}, {}};
    case kPicture: return media(kPhotoKey, kPhotoKey);
    case kVideo: return media(kVideoKey, kVideoKey);
    case kVoice: return media(kAudioKey, kAudioKey);
    case kContactCard: return {QStringLiteral("WXChatRecordMP"), CsvFile::Text(m.sBCardNickname), {}, {}};
    case kLocation: return {QStringLiteral("WXChatRecordPos"), CsvFile::Text(m.sLocation), {}, {}};
    case kNotice:
    case kSystem: return {QStringLiteral("系统消息"), Localized(QStringLiteral("系统消息")), {}, {}};
    case kFile: return media(QStringLiteral("文件"), kOtherKey);
    // Animations and stickers share one type label, but animations are copied among the videos and
    // stickers among the pictures.
    case kAnimation: return media(QStringLiteral("WXChatRecordBQ"), kVideoKey);
    case kSticker: return media(QStringLiteral("WXChatRecordBQ"), kPhotoKey);
    case kCall:
        return {m.bIsVoice ? QStringLiteral("WXChatRecordYuYin") : QStringLiteral("WXChatRecordShiPin"),
                Localized(QStringLiteral("取消")), {}, {}};
    // An unlisted type, such as 7, still gets its row, with "null" as both content type and
    // content.
    default: return {};
    }
}

// The order must match the header line in SaveConversation: name, time, direction, content type,
// content, deleted. Text messages come here already passed through CsvFile::Text by ContentOf.
QStringList WhatsAppChatExport::Row(const NSWhatsAppChatModel& m, const QString& content, const QString& typeText) {
    return {CsvFile::Text(m.sNickname, kNull),
            CsvFile::Text(m.DateTime),
            Localized(m.bFromMe ? QStringLiteral("WXChatRecordReceiveState2") : QStringLiteral("WXChatRecordReceiveState1")),
            typeText.isEmpty() ? kNull : typeText,
            content.isEmpty() ? kNull : content,
            CsvFile::DeletedText(m.bDelete)};
}

void WhatsAppChatExport::RecoryData(SaveRun& run) {
    std::vector<const NSWhatsAppChatGroup*> chosen;
    // Filtering first means no "WhatsApp" folder is made when there is nothing to save. The raw
    // pointers stay valid because m_conversations keeps the owners.
    for (const auto& c : m_conversations)
        if (c && !c->ChatModelList.empty()) chosen.push_back(c.get());
    if (chosen.empty()) return;
    const SaveFolder folder = run.MakeFolder(run.Folder(), QStringLiteral("WhatsApp"));
    if (!folder.IsOpen()) return;
    ExportEach(run, chosen.size(), [&](size_t i) { SaveConversation(run, folder, *chosen[i]); });
}

void WhatsAppChatExport::SaveConversation(SaveRun& run, const SaveFolder& folder,
                                          const NSWhatsAppChatGroup& conversation) const {
    const QString name = CsvFile::Text(conversation.sNickname, kNull);
    // Two conversations of one name get two folders (the second one numbered).
    const SaveFolder own = run.MakeFolder(folder, name);
    if (!own.IsOpen()) return;
    auto csv = CsvFile::Create(run, own, name + QStringLiteral(".csv"), QStringLiteral("昵称,时间,类型,内容类型,内容,是否删除"));
    if (!csv) return;
    QHash<QString, SaveFolder> subFolders;  // folder key -> the made sub-folder (not open: could not be made)
    for (const auto& message : conversation.ChatModelList) {
        if (run.isStopSave()) break;  // a stop is looked at between files
        if (!message) continue;
        const Content c = ContentOf(*message);
        QString content = c.text;
        if (!c.folderKey.isEmpty()) {
            // Filled again only after a successful copy, so a failed one reads "null" instead of
            // naming a file.
            content.clear();
            if (!c.source.empty()) {
                // Each sub-folder is made at the first message with a file for it. One that could
                // not be made stays in the map too, so it is not tried again for every message.
                auto it = subFolders.find(c.folderKey);
                if (it == subFolders.end())
                    it = subFolders.insert(c.folderKey, run.MakeFolder(own, Localized(c.folderKey)));
                if (it->IsOpen()) {
                    // Cleaned as the CSV field is, so the content column names the file as it is.
                    const QString fileName = CsvFile::Clean(QFileInfo(CsvFile::Text(message->sFile)).fileName());
                    const QString copy = run.CopyNewFile(c.source, *it, fileName);
                    // Both parts come from the paths really made, which may differ from the names
                    // asked for; the result is relative to the conversation's folder.
                    if (!copy.isEmpty())
                        content = QFileInfo(it->Path()).fileName() + u'/' + QFileInfo(copy).fileName();
                }
            }
        }
        csv->WriteRow(Row(*message, content, c.typeKey.isEmpty() ? QString() : Localized(c.typeKey)));
    }
    // Also reached after a stop, so the rows written until then are closed off normally.
    csv->Close();
}
