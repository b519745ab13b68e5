#include "BackupMediaSource.h"

#include "BackupFileAccess.h"
#include "MediaContainer.h"

std::unique_ptr<BackupMediaSource> BackupMediaSource::Open(const BackupFilePath& file, Refusal* why) {
    Refusal refusal = Refusal::None;
    std::unique_ptr<BackupMediaSource> source(new BackupMediaSource());
    if (OpenBackupFile(source->m_file, file)) refusal = Refusal::Missing;
    else if (MediaContainer::Check(source->m_file) != MediaContainer::Verdict::Given) refusal = Refusal::NotPlayable;
    if (why) *why = refusal;
    if (refusal != Refusal::None) return nullptr;
    return source;
}

QUrl BackupMediaSource::Url() const {
    // A regular file's descriptor name opens that same file (its own offset, never a wait).
    return QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(m_file.Descriptor()));
}
