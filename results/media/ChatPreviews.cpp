#include "ChatPreviews.h"

#include "MediaPreviews.h"
#include "PhotoPreView.h"

namespace ChatPreviews {

void OpenPicture(const QImage& image) {
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(QString());
    preview.ShowPhotoPreview(image);
}

void OpenVideo(const QString& path) { MediaPreviews::OpenVideoFile(path); }

void OpenAudio(const QString& path) { MediaPreviews::OpenAudioFile(path); }

}  // namespace ChatPreviews
