// MediaBackend: the Qt Multimedia backend the program and its media helpers play sound and video
// with, and the audio output it plays to. Qt 6.4 on Debian 12 carries two backends: GStreamer
// (Qt's default there) and FFmpeg. The program takes FFmpeg: it reads every container a phone's
// voice and video files come in (m4a, mp3, aac, wav, ogg/opus, caf, aiff, mov, mp4) by their
// content, with the decoders of the libavcodec that Qt Multimedia itself depends on. A
// QT_MEDIA_BACKEND already set is kept; the media helpers take the program's. The choice is made
// when the program loads, before Qt Multimedia is first used. Main thread only.
#pragma once

#include <QAudioDevice>
#include <QString>


namespace MediaBackend {
// The backend as Qt Multimedia takes it: "ffmpeg", or what QT_MEDIA_BACKEND named before.
QString Name();
// The default audio output; a null device when there is none, `whyNot` then holding the
// reason in the user's language.
QAudioDevice DefaultOutput(QString* whyNot = nullptr);
}  // namespace MediaBackend
