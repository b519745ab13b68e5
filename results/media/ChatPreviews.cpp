#include "ChatPreviews.h"

#include "PhotoPreView.h"
#include "VideoPreView.h"

namespace ChatPreviews {

void OpenPicture(const QImage& image) {
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(QString());
    preview.ShowPhotoPreview(image);
}

void OpenVideo(const QString& path) {
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.SetTitle(QString());
    preview.showWindow();
    preview.ShowVideoFilePreView(path);
}

void OpenAudio(const QString& path) {
    // The audio preview window comes with the voice playback; until it is wired here, voice
    // plays in the media player window (which says what it cannot play).
    OpenVideo(path);
}

}  // namespace ChatPreviews
