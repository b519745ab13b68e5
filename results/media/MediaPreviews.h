// MediaPreviews: which preview a media item opens and with what: a picture in the picture
// window (titled with the file name), a video in the video window, a text file in the text
// window, and voice (WeChat voice, voice memos and other audio) in the audio preview. Files are
// found in the backup without regard to case; a missing one reaches the preview as an empty
// path, which shows its own message. Main thread only.
#pragma once

#include "NSFileData.h"

namespace MediaPreviews {
void OpenPicture(const NSFileData& file);
void OpenVideo(const NSFileData& file);
// A video file by its path, the window titled `title`.
void OpenVideoFile(const QString& path, const QString& title = {});
void OpenText(const NSFileData& file);
// Audio: SILK voice by its path and AMR voice as its bytes (headerless AMR with its header) in
// the audio preview; other audio containers (m4a, mp3, wav, ogg) in the media player window.
void OpenAudio(const NSFileData& file);
// The same for a voice file by its path (the chat views' voice messages); `title` names the
// video window when the file is a container only the media player reads.
void OpenAudioFile(const QString& path, const QString& title = {});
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
