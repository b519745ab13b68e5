// ChatPreviews: the previews a chat message opens (WhatsApp and WeChat cells): a picture in the
// picture window (untitled, "NotResources" when there is none), a video file in the video
// window, a voice file in the audio preview. Main thread only.
#pragma once

#include <QImage>
#include <QString>

namespace ChatPreviews {
void OpenPicture(const QImage& image);
void OpenVideo(const QString& path);
void OpenAudio(const QString& path);
}  // namespace ChatPreviews
