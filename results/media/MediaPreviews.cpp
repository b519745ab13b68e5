#include "MediaPreviews.h"

#include "DeviceManage.h"
#include "MediaCellDelegate.h"
#include "PhotoPreView.h"
#include "TxtPreView.h"
#include "VideoPreView.h"

namespace {
QString PathOf(const NSFileData& file) { return file.StoredPath().value_or(QString()); }
}  // namespace

namespace MediaPreviews {

void OpenPicture(const NSFileData& file) {
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(file.Name());
    preview.ShowPhotoFilePreview(PathOf(file));
}

void OpenVideo(const NSFileData& file) {
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.SetTitle(file.Name());
    preview.showWindow();
    preview.ShowVideoFilePreView(PathOf(file));
}

void OpenText(const NSFileData& file) {
    TxtPreView& preview = TxtPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(file.Name());
    preview.ShowTxtPreview(PathOf(file));
}

void OpenAudio(const NSFileData& file) {
    // The audio preview window comes with the voice conversion; until it is wired here, audio
    // plays in the media player window (it says "FileIsNoExists" for what it cannot play).
    OpenVideo(file);
}

bool isAudioSuffix(const std::string& suffix) { return DeviceManage::shareInstance().Suffixes().isAudioSuffix(suffix); }

bool OpenPhotoItem(const NSFileData& file) {
    OpenPicture(file);
    return true;
}

bool OpenVideoItem(const NSFileData& file) {
    if (MediaCellDelegate::isPlaySuffix(file.Suffix)) {
        if (isAudioSuffix(file.Suffix) || file.isVoiceSuffix())
            OpenAudio(file);
        else
            OpenVideo(file);
        return true;
    }
    if (MediaCellDelegate::isTextSuffix(file.Suffix)) {
        OpenText(file);
        return true;
    }
    return false;
}

bool OpenMusicItem(const NSFileData& file) {
    if (isAudioSuffix(file.Suffix) || file.isVoiceSuffix())
        OpenAudio(file);
    else
        OpenVideo(file);
    return true;
}

void CloseWindows() {
    VideoPreView::CloseCurrent();
    if (PhotoPreView::HasShareInstance() && PhotoPreView::shareInstance().isWindowLoaded()) PhotoPreView::shareInstance().close();
    if (TxtPreView::HasShareInstance() && TxtPreView::shareInstance().isWindowLoaded()) TxtPreView::shareInstance().close();
}

void CloseAll() {
    VideoPreView::CloseCurrent();
    PhotoPreView::ResetShareInstance();
    TxtPreView::ResetShareInstance();
}

}  // namespace MediaPreviews
