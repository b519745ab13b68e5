// BackupMediaSource: a file of a backup opened for a media player by the rules of
// BackupFileAccess (a regular file inside its backup folder, opened without waiting) and held
// open while the player reads it. The player is given the name the system gives the open
// descriptor (/proc/self/fd/N), so it reads the very file that was checked, whatever lies at the
// path afterwards. Owned beside the player, kept until the player has let go of it; main thread.
#pragma once

#include <QUrl>
#include <memory>

#include "BackupFilePath.h"
#include "RawFile.h"

class BackupMediaSource {
public:
    // The open file; null when there is none or it is refused.
    static std::unique_ptr<BackupMediaSource> Open(const BackupFilePath& file);
    // What the player's setSource takes.
    QUrl Url() const;

private:
    BackupMediaSource() = default;

    RawFile m_file;
};
