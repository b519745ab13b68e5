// MediaExport: the save of a media view: the frozen list of ticked records, written into one
// folder of the kind (its localised name), each file under the name the scan gave it. Files are
// copied by streaming; WeChat voice ("*.aud;") is converted when the kind asks for it (VoiceSave:
// SILK voice to MP3, any other voice file under the extension of what it really is). Every failure (a file missing from the backup,
// a failed copy, a failed conversion) is counted in the run. Made on the main thread, run on the
// save thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "NSFileData.h"
#include "RecoryExport.h"

class SaveFolder;

class MediaExport : public RecoryExport {
public:
    // Converts a SILK voice file to MP3, written into the open file `descriptor`; false on failure.
    using SilkToMp3 = std::function<bool(const BackupFilePath& source, int descriptor)>;

    MediaExport(FileDataList files, QString folderName, bool convertVoice);
    ~MediaExport() override;

    void RecoryData(SaveRun& run) override;

    const FileDataList& Files() const { return m_files; }
    // Replaces the SILK converter of every export (tests); empty: each export runs its own
    // voice converter, started at its first SILK file.
    static void SetSilkToMp3(SilkToMp3 converter);

private:
    void SaveOne(SaveRun& run, const SaveFolder& folder, const NSFileData& file) const;
    void SaveVoice(SaveRun& run, const SaveFolder& folder, const NSFileData& file,
                   const BackupFilePath& source) const;

    FileDataList m_files;
    QString m_folderName;
    bool m_convertVoice;
};
