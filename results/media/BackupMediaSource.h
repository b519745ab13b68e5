// BackupMediaSource: a file of a backup opened for a media player by the rules of
// BackupFileAccess (a regular file inside its backup folder, opened without waiting) and held
// open while the player reads it, given only when its content is a container that holds all it
// plays and whose frames are within the picture budget (MediaContainer), judged on the very
// descriptor the player reads. The player (a media helper, HelperPlayer) is handed that open
// descriptor, so it reads the very file that was checked, whatever lies at the path afterwards.
// Owned beside the player, kept until the player has let go of it; main thread.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "BackupFilePath.h"
#include "RawFile.h"

class BackupMediaSource {
public:
    // Why a file is not given to a player.
    enum class Refusal {
        None,
        Missing,      // not there, or refused by BackupFileAccess
        NotPlayable,  // there, but its content is no container that holds all it plays, or its
                      // frames are past the picture budget (MediaContainer)
    };

    // The open file; null when there is none or it is refused, `why` telling which.
    static std::unique_ptr<BackupMediaSource> Open(const BackupFilePath& file, Refusal* why = nullptr);
    // The open descriptor a player is handed (still this object's).
    int Descriptor() const { return m_file.Descriptor(); }
    // The pixels of the largest frame its headers declare (0: no video declared).
    uint64_t LargestFrame() const { return m_largestFrame; }
    // The file's path as the log names it.
    const QString& Name() const { return m_name; }

private:
    BackupMediaSource() = default;

    RawFile m_file;
    uint64_t m_largestFrame = 0;
    QString m_name;
};
