// NSWhatsAppChatModel: one WhatsApp message. Filled by the result delivery on the scan worker
// and read-only after hand-over, so plain members are safe across threads. It also resolves
// its media files through the lookup of the scan that produced it and gives its display
// text; decoding pictures and measuring rows is the interface's work. Any thread.
#pragma once

#include "IResourceLookup.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct NSWhatsAppChatModel {
    // strftime form of DateTime: local date and time on the 24-hour clock.
    static constexpr const char* kDateTimeFormat = "%Y-%m-%d %H:%M:%S";

    bool bDelete = false;        // carved from free space
    bool bFilter = false;        // the scan always leaves it false
    bool bFromMe = false;        // sent by the phone's owner
    bool bIsVoice = false;       // call record (eType 10000): voice call, else video call
    int64_t eType = 0;           // message type, 10000 for a call record
    std::string DateTime;        // kDateTimeFormat
    std::string sNumber;         // sender's JID
    std::string sNickname;       // sender's display name
    std::string sMsg;            // text of a text message
    std::string sFile;           // media file relative to the store's "Message/" folder
    std::string sFileName;       // media author name as read; nothing reads it
    std::string sLocation;       // "[lat,lon]" of a location message
    std::string sBCardNickname;  // digest of a shared contact card
    std::string sExpression;     // always empty
    std::string sRoot;           // the store's device folder, ending with "/"
    // Lookup of the scan that produced the message; the delivery copies the account's.
    std::shared_ptr<const IResourceLookup> Resources;

    // The message's file in the backup with its backup folder: nothing when sFile is empty, an
    // empty path when the backup holds no such file (or sFile would lead out of "Message/").
    // The four names are one operation.
    std::optional<BackupFilePath> ChatImageFilePath() const { return ResolveFile(false); }
    std::optional<BackupFilePath> ChatVideoFilePath() const { return ResolveFile(false); }
    std::optional<BackupFilePath> ChatAudioFilePath() const { return ResolveFile(false); }
    std::optional<BackupFilePath> ChatOtheFilePath() const { return ResolveFile(false); }
    // The same for the thumbnail: the file's device path with its extension replaced by "thumb".
    std::optional<BackupFilePath> ChatThumbFilePath() const { return ResolveFile(true); }

    // Text shown for the message: a fixed text for notices (types 6 and 10), else sMsg.
    std::string ChatTXT() const;

private:
    std::optional<BackupFilePath> ResolveFile(bool thumbnail) const;
};
