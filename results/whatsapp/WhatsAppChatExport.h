// WhatsAppChatExport: the save of the WhatsApp view: a new folder "WhatsApp" in the chosen one,
// and in it a folder per conversation (named by the conversation, numbered when two share a
// name) holding its CSV file and the media copied out of the backup into sub-folders for
// pictures, voice, videos and other files. A media file that the backup holds but that cannot be
// copied is counted as a failure; its row, like that of a file the backup lacks, reads "null".
// The stop is asked before each conversation and each message. Made on the main thread; RecoryData runs on the save thread
// over the frozen conversations.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "NSWhatsAppChatGroup.h"
#include "RecoryExport.h"

class SaveFolder;
class SaveRun;

class WhatsAppChatExport : public RecoryExport {
public:
    explicit WhatsAppChatExport(std::vector<std::shared_ptr<const NSWhatsAppChatGroup>> conversations)
        : m_conversations(std::move(conversations)) {}

    void RecoryData(SaveRun& run) override;

    // What a message writes: content type key and content (media: the key of its sub-folder and
    // the file's path in the backup).
    struct Content {
        QString typeKey;     // empty: "null"
        QString text;        // the content, or the copy's folder key for media
        QString folderKey;   // media: the sub-folder's key; empty for none
        BackupFilePath source;  // media: the backed-up file (empty when missing)
    };
    static Content ContentOf(const NSWhatsAppChatModel& message);
    // The six fields of a row, with the content already decided.
    static QStringList Row(const NSWhatsAppChatModel& message, const QString& content, const QString& typeText);

private:
    void SaveConversation(SaveRun& run, const SaveFolder& folder, const NSWhatsAppChatGroup& conversation) const;

    std::vector<std::shared_ptr<const NSWhatsAppChatGroup>> m_conversations;
};
