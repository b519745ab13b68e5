/*
 * Sends a media item to one of four shared preview windows, giving it the stored file's path and a
 * title. The functions taking an NSFileData resolve its path first; the Item functions choose
 * among them by suffix and answer whether a window was opened. Suffix alone does not settle a
 * video: its content, or later the player, can still move it to the audio window.
 */
#include "MediaPreviews.h"

#include "AudioPreView.h"
#include "BackupFileDevice.h"
#include "DeviceManage.h"
#include "MediaCellDelegate.h"
#include "MovieTracks.h"
#include "PhotoPreView.h"
#include "TxtPreView.h"
#include "VideoPreView.h"
#include "VoiceFile.h"

namespace {
BackupFilePath PathOf(const NSFileData& file) { return file.StoredFile().value_or(BackupFilePath()); }

// Sound and nothing else, by the file's content: a movie whose tracks hold no picture, or a sound
// container's header (the movie family, "m4a", is told by its tracks).
bool HoldsOnlySound(const BackupFilePath& file) {
    // Picture and Unknown both fall through to the header check. A header read as "m4a" answers
    // false there, so a movie whose tracks could not be told still goes to the video window.
    if (MovieTracks::OfFile(file) == MovieTracks::Kind::NoPicture) return true;
    const QString container = VoiceFile::Container(BackupFileDevice::Head(file, VoiceFile::kHeadBytes));
    return !container.isEmpty() && container != QStringLiteral("m4a");
}
}  // namespace

namespace MediaPreviews {

void OpenPicture(const NSFileData& file) { OpenPictureFile(PathOf(file), file.ShownName()); }

void OpenPictureFile(const BackupFilePath& file, const QString& title) {
    PhotoPreView& preview = PhotoPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(title);
    preview.ShowPhotoFilePreview(file);
}

void OpenVideo(const NSFileData& file) { OpenVideoFile(PathOf(file), file.ShownName()); }

// An empty path skips the content check and goes on to the video window.
void OpenVideoFile(const BackupFilePath& file, const QString& title, const QString& soundTitle) {
    const QString audioTitle = soundTitle.isEmpty() ? title : soundTitle;
    // Chosen by content: a medium without pictures is sound, whatever its name says.
    if (!file.empty() && HoldsOnlySound(file)) return OpenAudioFile(file, audioTitle, false);
    // The no-picture action can run after this function has returned, so it copies the path and
    // title; captured references would dangle. It is set before the file is shown, to be in place
    // when loading starts.
    VideoPreView& preview = VideoPreView::shareInstance();
    preview.SetTitle(title);
    // What the structure did not tell, the player does once loaded.
    preview.SetNoPictureAction([file, audioTitle] { OpenAudioFile(file, audioTitle, false); });
    preview.showWindow();
    preview.ShowVideoFilePreView(file);
}

void OpenText(const NSFileData& file) {
    TxtPreView& preview = TxtPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(file.ShownName());
    preview.ShowTxtPreview(PathOf(file));
}

void OpenAudio(const NSFileData& file) { OpenAudioFile(PathOf(file), file.ShownName(), file.isVoiceSuffix()); }

void OpenAudioFile(const BackupFilePath& file, const QString& title, bool voiceFile) {
    AudioPreView& preview = AudioPreView::shareInstance();
    preview.showWindow();
    preview.SetTitle(title);
    preview.ShowAudioPreview(file, voiceFile);
}

bool isAudioSuffix(const std::string& suffix) { return DeviceManage::shareInstance().Suffixes().isAudioSuffix(suffix); }

bool OpenPhotoItem(const NSFileData& file) {
    OpenPicture(file);
    return true;
}

bool OpenVideoItem(const NSFileData& file) {
    // A suffix in neither the play list nor the text list touches no window and yields false.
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

// Unlike OpenVideoItem, there is no play list check: whatever is neither audio nor voice by suffix
// goes to OpenVideo, whose content check can still bring it back to the audio window.
bool OpenMusicItem(const NSFileData& file) {
    if (isAudioSuffix(file.Suffix) || file.isVoiceSuffix())
        OpenAudio(file);
    else
        OpenVideo(file);
    return true;
}

void CloseWindows() {
    VideoPreView::CloseCurrent();
    // HasShareInstance() is asked first, so that closing does not call shareInstance() for a
    // window without an instance.
    if (PhotoPreView::HasShareInstance() && PhotoPreView::shareInstance().isWindowLoaded()) PhotoPreView::shareInstance().close();
    if (TxtPreView::HasShareInstance() && TxtPreView::shareInstance().isWindowLoaded()) TxtPreView::shareInstance().close();
    if (AudioPreView::HasShareInstance() && AudioPreView::shareInstance().isWindowLoaded()) AudioPreView::shareInstance().close();
}

void CloseAll() {
    VideoPreView::CloseCurrent();
    AudioPreView::ResetShareInstance();
    PhotoPreView::ResetShareInstance();
    TxtPreView::ResetShareInstance();
}

}  // namespace MediaPreviews
