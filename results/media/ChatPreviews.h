// ChatPreviews: the previews a chat message opens (WhatsApp and WeChat cells): a picture file in
// the picture window (untitled, "NotResources" when there is none), a video file in the video
// window (untitled), a voice file in the audio preview titled with the chat's voice label and the
// message's time, and so is a video that holds only sound. Main thread only.
#pragma once

#include <QString>

#include "BackupFilePath.h"

namespace ChatPreviews {
void OpenPicture(const BackupFilePath& file);
// `time`: the message's date and time as the chat shows it (may be empty).
void OpenVideo(const BackupFilePath& file, const QString& time);
void OpenAudio(const BackupFilePath& file, const QString& time);
// The audio preview's title for a chat's voice message: "WXChatRecordAudio" and the time.
QString VoiceTitle(const QString& time);
}  // namespace ChatPreviews
