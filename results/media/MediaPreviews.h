// MediaPreviews: which preview a media item opens and with what: a picture in the picture
// window (titled with the file name), a video in the video window (a movie without pictures, told
// by its content, in the audio preview), a text file in the text window, and voice (WeChat voice,
// voice memos and other audio) in the audio preview. Files are
// found in the backup without regard to case and opened inside it (BackupFileAccess); a missing
// one reaches the preview as an empty path, which shows its own message. Main thread only.
#pragma once

#include "BackupFilePath.h"
#include "NSFileData.h"

namespace MediaPreviews {
void OpenPicture(const NSFileData& file);
// A picture file, the window titled `title`.
void OpenPictureFile(const BackupFilePath& file, const QString& title = {});
void OpenVideo(const NSFileData& file);
// A video file, the window titled `title`; a medium without a picture track (told by its track
// headers or a sound container's header, else by the player once loaded) goes to the audio
// preview instead, titled `soundTitle` (`title` when that is empty).
void OpenVideoFile(const BackupFilePath& file, const QString& title = {}, const QString& soundTitle = {});
void OpenText(const NSFileData& file);
// Audio in the audio preview, titled with the file's name: SILK voice, AMR voice (a WeChat voice
// file "*.aud;" that shows no container is headerless AMR), and sound in a container (m4a, m4r,
// mp3, aac, wav, ogg, opus, caf, aiff), each told by its content.
void OpenAudio(const NSFileData& file);
// The same for a file; `voiceFile`: a chat's voice message (the chat views).
void OpenAudioFile(const BackupFilePath& file, const QString& title = {}, bool voiceFile = true);
// True when the scan's audio list holds the suffix (voice memos, voice attachments).
bool isAudioSuffix(const std::string& suffix);
// The item's own preview: the photo look opens the picture; others open by suffix (play list:
// audio or video; text list: text; anything else: nothing). Answers whether one was opened.
bool OpenPhotoItem(const NSFileData& file);
bool OpenVideoItem(const NSFileData& file);
bool OpenMusicItem(const NSFileData& file);
// Closes the preview windows that are open (a change of language); the video stops.
void CloseWindows();
// Closes and destroys every preview window (before the application object goes away).
void CloseAll();
}  // namespace MediaPreviews
