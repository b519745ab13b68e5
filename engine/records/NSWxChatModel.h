// NSWxChatModel: one WeChat message. Filled by the result delivery on the scan worker and
// read-only after hand-over (no member needs guarding). Besides storing, it reads its content:
// it splits the "^"-joined fields of calls, links and contact cards, gives the display text,
// and resolves its media files through the lookup of the scan that produced it. Decoding
// pictures and measuring rows is the interface's work. Operations change nothing; any thread.
#pragma once

#include "IResourceLookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NSWxChatModel {
    bool bDelete = false;        // recovered as deleted
    bool bFromMe = false;        // sent by the account's owner
    int64_t lTime = 0;           // Unix seconds
    std::string csNicek;         // sender's display name; empty when the message names no sender
    std::string WxHeadImageUrl;  // web address of the sender's picture
    std::string sRoot;           // the owning account's device folder, no trailing "/"
    int64_t eType = 0;           // message kind code
    // plain text (a system message's as stored), a relative media path, or "^"-joined fields
    std::string Content;
    // Lookup of the scan that produced the message; the delivery copies the account's.
    std::shared_ptr<const IResourceLookup> Resources;

    // The media files of picture, video and voice messages: device path sRoot + "/" + Content
    // + the ending of the kind.
    enum class MediaFile { PicThum, VideoThum, PicImage, Video, Audio };
    // The backed-up file with its backup folder; empty when the backup holds none (or the
    // content would lead out of the account folder).
    BackupFilePath MediaFilePath(MediaFile which) const;
    BackupFilePath VideoFilePath() const { return MediaFilePath(MediaFile::Video); }
    BackupFilePath AudioFilePath() const { return MediaFilePath(MediaFile::Audio); }
    // Bytes of the full-size picture; nothing when the file cannot be read.
    std::optional<std::vector<uint8_t>> PicImageData() const;

    // Handlers receive the content's parts at once, on the calling thread; an empty handler
    // receives nothing.
    using CallHandler = std::function<void(const std::string& inviteType, const std::string& text)>;
    using URLHandler = std::function<void(const std::string& description, const std::string& title,
                                          const std::string& url, const std::string& thumbUrl)>;
    using BcardHandler = std::function<void(const std::string& nickname, const std::string& idLine,
                                            const std::string& headImageUrl)>;
    // Call: invite type ("1" voice call) and "CallFormat2: min:sec" or the "CallFormat1" text.
    void AnalysisCall(const CallHandler& handler) const;
    // Link: content fields URL ^ thumb URL ^ title ^ description.
    void AnalysisURL(const URLHandler& handler) const;
    // Contact card: content fields id ^ nickname ^ small head image URL.
    void AnalysisBcard(const BcardHandler& handler) const;

    // System messages and notices (kinds 10000, 10002, 64).
    static bool IsSystemKind(int64_t kind) { return kind == 10000 || kind == 10002 || kind == 64; }
    // Text shown for the message: for system messages the system label and the readable text
    // of Content (WxReadableSystemText), a fixed text for stickers, else Content.
    std::string AnalysisTXT() const;
};
