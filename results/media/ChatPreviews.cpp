/*
 * Passes a chat's files on to MediaPreviews, building the title that sound is shown under.
 */
#include "ChatPreviews.h"

#include "MediaPreviews.h"
#include "NSLanguage.h"
#include "WritingDirection.h"

namespace ChatPreviews {

void OpenPicture(const BackupFilePath& file) { MediaPreviews::OpenPictureFile(file); }

void OpenVideo(const BackupFilePath& file, const QString& time) {
    // The empty string is the video window's title; the voice title serves a video holding only
    // sound.
    MediaPreviews::OpenVideoFile(file, QString(), VoiceTitle(time));
}

void OpenAudio(const BackupFilePath& file, const QString& time) {
    MediaPreviews::OpenAudioFile(file, VoiceTitle(time));
}

QString VoiceTitle(const QString& time) {
    const QString label = Localized(QStringLiteral("WXChatRecordAudio"));
    // An empty time gives the bare label without a trailing space; otherwise the time is isolated
    // so the label's writing direction cannot reorder it.
    return time.isEmpty() ? label : label + u' ' + WritingDirection::Isolate(time);
}

}  // namespace ChatPreviews
