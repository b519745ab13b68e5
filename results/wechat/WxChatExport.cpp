/*
 * Writes each conversation that has messages to a CSV file and copies its media beside it.
 * RecoryData walks the conversations and keeps one AccountFolders per account index.
 * SaveConversation turns each message into a row, taking the content cell from SaveMedia for
 * pictures, voice and videos and from TextContent for the rest. Media folders are made on first
 * use and shared by an account's conversations, and the time numbers run on through the whole
 * object, so file names stay distinct between conversations too.
 */
#include "WxChatExport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "SaveFolder.h"
#include "SaveRun.h"
#include "VoiceSave.h"
#include "WxMessageKind.h"

namespace {
using namespace WxMessageKind;
// Stands in a row for an empty nick, type or content, and names the file of a conversation without
// a name.
const QString kNull = QStringLiteral("null");
}  // namespace

// The folders of one account, made when first needed.
struct WxChatExport::AccountFolders {
    SaveFolder account;                  // the account's folder
    SaveFolder resources;                // its resource folder (not open until made)
    // Keyed by the unlocalised type key; the folder on disk gets the localised text.
    std::map<QString, SaveFolder> subs;  // media folder key -> made folder
    bool failed = false;                 // a folder could not be made: no further media
};

WxChatExport::WxChatExport(std::vector<Conversation> conversations) : m_conversations(std::move(conversations)) {}

// Gives a language key, not the shown text: SaveConversation localises it. A kind not listed here
// counts as text.
QString WxChatExport::TypeKey(const NSWxChatModel& m) {
    switch (m.eType) {
    case kPicture: return QStringLiteral("WXChatRecordPhoto");
    case kVoice: return QStringLiteral("WXChatRecordAudio");
    case kCard: return QStringLiteral("WXChatRecordMP");
    case kVideo:
    case kVideo2: return QStringLiteral("WXChatRecordVideo");
    case kSticker: return QStringLiteral("WXChatRecordBQ");
    case kLocation: return QStringLiteral("WXChatRecordPos");
    case kLink: return QStringLiteral("WXChatRecordUrl");
    case kCall: {
        QString key;
        m.AnalysisCall([&](const std::string& invite, const std::string&) {
            // Text that is not a number converts to 0, so "1" gives the YuYin key while "0" and an
            // empty string give ShiPin. If the callback is not run, the key stays empty and the
            // row shows "null".
            key = QString::fromStdString(invite).toInt() != 0 ? QStringLiteral("WXChatRecordYuYin")
                                                              : QStringLiteral("WXChatRecordShiPin");
        });
        return key;
    }
    case kRedPacket: return QStringLiteral("WXChatRecordHongBao");
    case kFile: return QStringLiteral("文件");
    default: return QStringLiteral("WXChatRecordText");
    }
}

QString WxChatExport::TextContent(const NSWxChatModel& m) {
    QString text;
    switch (m.eType) {
    case kCard:
        m.AnalysisBcard([&](const std::string& nickname, const std::string& idLine, const std::string&) {
            // All four values go into one arg call, which fills the places in a single pass: a
            // "%1" inside a nickname stays as it is and is not taken for a place.
            text = QStringLiteral("%1:%2 ，%3:%4")
                       .arg(Localized(QStringLiteral("WXChatRecordMPName")), CsvFile::Text(nickname),
                            Localized(QStringLiteral("WXChatRecordMPWX")), CsvFile::Text(idLine));
        });
        return text;
    case kSticker: return QStringLiteral("[%1]").arg(Localized(QStringLiteral("WXChatRecordBQ")));
    case kLocation: return CsvFile::Text(m.Content);
    case kLink:
        // The link's title and address.
        m.AnalysisURL([&](const std::string&, const std::string& title, const std::string& url, const std::string&) {
            // Trimming removes the joining space when the title or the address is empty.
            text = QStringList{CsvFile::Text(title), CsvFile::Text(url)}.join(u' ').trimmed();
        });
        return text;
    case kCall:
        m.AnalysisCall([&](const std::string&, const std::string& callText) { text = CsvFile::Text(callText); });
        return text;
    case kRedPacket: return Localized(QStringLiteral("WXChatRecordHongBao"));
    case kFile: return Localized(QStringLiteral("文件"));
    default: return CsvFile::Text(m.AnalysisTXT());
    }
}

quint64 WxChatExport::NextTimeNumber() {
    const quint64 now = quint64(QDateTime::currentMSecsSinceEpoch());
    // With 1000 handed out last, a clock at 1000 gives 1001; a clock set back to 990 then gives
    // 1002. Numbers therefore rise even when the system time does not.
    m_lastTime = std::max(now, m_lastTime + 1);
    return m_lastTime;
}

void WxChatExport::RecoryData(SaveRun& run) {
    if (m_conversations.empty()) return;
    const SaveFolder main = run.MakeFolder(run.Folder(), Localized(QStringLiteral("WXChatRecord")));
    if (!main.IsOpen()) return;
    std::map<int, AccountFolders> accounts;  // by account index: one folder each
    ExportEach(run, m_conversations.size(), [&](size_t i) {
        const Conversation& c = m_conversations[i];
        if (!c.group) return;
        // Looked up by index and not by nick, so two accounts with the same nick keep separate
        // entries. The folder is made before the messages are looked at, so an account with only
        // empty conversations still gets one.
        auto it = accounts.find(c.account);
        if (it == accounts.end()) {
            AccountFolders folders;
            const QString nick = c.accountNick.isEmpty() ? Localized(QStringLiteral("未知昵称")) : c.accountNick;
            folders.account = run.MakeFolder(main, nick);
            it = accounts.emplace(c.account, std::move(folders)).first;
        }
        // A folder that could not be made stays in the map unopened: the account's later
        // conversations are skipped here without another attempt.
        if (!it->second.account.IsOpen()) return;
        SaveConversation(run, it->second, *c.group);
    });
}

void WxChatExport::SaveConversation(SaveRun& run, AccountFolders& folders, const NSWxChatGroup& group) {
    if (group.WxSMSList.empty()) return;
    // A name made only of spaces counts as missing and gives the same file name as an empty one.
    const QString name = CsvFile::Text(group.FrinedWxNicek.find_first_not_of(' ') == std::string::npos
                                           ? std::string()
                                           : group.FrinedWxNicek,
                                       kNull);
    auto csv = CsvFile::Create(run, folders.account, name + QStringLiteral(".csv"), QStringLiteral("WXChatRecordDataStruct"));
    // Without its CSV file the conversation is left out whole, its media included.
    if (!csv) return;
    for (const auto& message : group.WxSMSList) {
        // Leaves the loop but not the method, so the file is still closed with the rows written so
        // far.
        if (run.isStopSave()) break;
        if (!message) continue;
        const NSWxChatModel& m = *message;
        const bool media = m.eType == kPicture || m.eType == kVoice || m.eType == kVideo || m.eType == kVideo2;
        // The media file is saved before the row is written, because the content cell holds the
        // path it was saved under.
        const QString content = media ? SaveMedia(run, folders, m) : TextContent(m);
        const QString type = TypeKey(m);
        csv->WriteRow({CsvFile::Text(m.csNicek, kNull), CsvFile::TimeText(m.lTime),
                       Localized(m.bFromMe ? QStringLiteral("WXChatRecordReceiveState2")
                                           : QStringLiteral("WXChatRecordReceiveState1")),
                       type.isEmpty() ? kNull : Localized(type), content.isEmpty() ? kNull : content,
                       CsvFile::DeletedText(m.bDelete), CsvFile::Text(m.WxHeadImageUrl)});
    }
    csv->Close();
}

// Returns the saved file's path for the content cell, or an empty string when there is no file,
// which the caller writes as "null".
QString WxChatExport::SaveMedia(SaveRun& run, AccountFolders& folders, const NSWxChatModel& m) {
    const bool picture = m.eType == kPicture, voice = m.eType == kVoice;
    // The same keys as TypeKey gives for these kinds, so a media folder carries the name shown in
    // the type column. Both video kinds share one folder.
    const QString key = picture ? QStringLiteral("WXChatRecordPhoto")
                                : (voice ? QStringLiteral("WXChatRecordAudio") : QStringLiteral("WXChatRecordVideo"));
    // After one folder failure the account gets no more media of any kind, but its rows are still
    // written.
    if (folders.failed) return {};
    if (!folders.resources.IsOpen()) {
        folders.resources = run.MakeFolder(folders.account, Localized(QStringLiteral("WXChatRecordRes")));
        if (!folders.resources.IsOpen()) {
            folders.failed = true;
            return {};
        }
    }
    // The first use of a key adds an unopened entry, which the next lines open; later messages of
    // the kind find it open.
    SaveFolder& sub = folders.subs[key];
    if (!sub.IsOpen()) {
        sub = run.MakeFolder(folders.resources, Localized(key));
        if (!sub.IsOpen()) {
            folders.failed = true;
            return {};
        }
    }
    // A file the backup does not hold leaves "null"; one it holds but that cannot be read or
    // written is counted as a failure.
    const BackupFilePath source = m.MediaFilePath(picture ? NSWxChatModel::MediaFile::PicImage
                                                          : (voice ? NSWxChatModel::MediaFile::Audio
                                                                   : NSWxChatModel::MediaFile::Video));
    if (source.empty()) return {};
    // Taken only once a source is known, so a missing file uses up no number.
    const quint64 time = NextTimeNumber();
    QString written;
    if (picture) {
        written = run.CopyNewFile(source, sub, QStringLiteral("%1.jpg").arg(time));
    } else if (voice) {
        // Cleaned as the CSV field is, so the content column names the file as it is.
        const QString sender = CsvFile::Clean(CsvFile::Text(m.csNicek, kNull));
        written = VoiceSave::Save(run, sub, QStringLiteral("%1_%2.mp3").arg(sender).arg(time), source);
    } else {
        written = run.CopyNewFile(source, sub, QStringLiteral("%1.mp4").arg(time));
    }
    if (written.isEmpty()) return {};
    // Relative to the account folder: resource folder / media folder / file.
    return QDir(folders.account.Path()).relativeFilePath(written);
}
