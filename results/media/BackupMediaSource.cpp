/*
 * Opens a backup file and has its content checked through the same open file, giving out a source
 * only when both steps pass.
 */
#include "BackupMediaSource.h"

#include "BackupFileAccess.h"
#include "BackupFileDevice.h"
#include "MediaContainer.h"

std::unique_ptr<BackupMediaSource> BackupMediaSource::Open(const BackupFilePath& file, Refusal* why) {
    Refusal refusal = Refusal::None;
    std::unique_ptr<BackupMediaSource> source(new BackupMediaSource());
    // A true answer here means the open failed, so the content check runs only on an opened file.
    if (OpenBackupFile(source->m_file, file)) refusal = Refusal::Missing;
    else if (MediaContainer::Check(source->m_file, &source->m_largestFrame) != MediaContainer::Verdict::Given)
        refusal = Refusal::NotPlayable;
    // Written on success too, as None, so the caller need not reset it beforehand.
    if (why) *why = refusal;
    if (refusal != Refusal::None) return nullptr;
    source->m_name = BackupFileDevice::PathText(file);
    return source;
}
