// WxChatExport: the save of the WeChat chat view: a new folder of the localised "WXChatRecord"
// in the chosen one; in it a folder per account (named by its nick; two accounts of one nick get
// two folders) holding a CSV file per conversation (two conversations of one name get two files)
// and a resource folder with the pictures, voice messages (SILK voice as MP3) and videos, named
// by the time in milliseconds (kept distinct within one millisecond). A media file the backup
// holds but that cannot be written is counted as a failure (a missing one leaves "null"). The stop is asked before each conversation and message.
// Made on the main thread; RecoryData runs on the save thread over the frozen conversations.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "NSWxChatGroup.h"
#include "RecoryExport.h"

class SaveRun;

class WxChatExport : public RecoryExport {
public:
    struct Conversation {
        int account = 0;  // index of its account in the delivery
        QString accountNick;
        std::shared_ptr<const NSWxChatGroup> group;
    };

    explicit WxChatExport(std::vector<Conversation> conversations);

    void RecoryData(SaveRun& run) override;

    // The type column's key and the content of a message that has no file of its own.
    static QString TypeKey(const NSWxChatModel& message);
    static QString TextContent(const NSWxChatModel& message);

private:
    struct AccountFolders;
    void SaveConversation(SaveRun& run, AccountFolders& folders, const NSWxChatGroup& group);
    QString SaveMedia(SaveRun& run, AccountFolders& folders, const NSWxChatModel& message);
    // The next time number: now in milliseconds, past every number handed out before.
    quint64 NextTimeNumber();

    std::vector<Conversation> m_conversations;
    quint64 m_lastTime = 0;
};
