/*
 * Saves a list of media records into one folder. RecoryData makes the folder and has ExportEach
 * call SaveOne per record, which copies the file or, for voice when conversion is on, hands it to
 * VoiceSave.
 */
#include "MediaExport.h"

#include "ExportEach.h"
#include "ExportPaths.h"
#include "SaveFolder.h"
#include "SaveRun.h"
#include "VoiceFile.h"
#include "VoiceSave.h"

MediaExport::MediaExport(FileDataList files, QString folderName, bool convertVoice)
    : m_files(std::move(files)), m_folderName(std::move(folderName)), m_convertVoice(convertVoice) {}

MediaExport::~MediaExport() = default;

void MediaExport::SetSilkToMp3(SilkToMp3 converter) { VoiceSave::SetSilkToMp3(std::move(converter)); }

void MediaExport::RecoryData(SaveRun& run) {
    // Returning before MakeFolder keeps an empty list from asking for a folder.
    if (m_files.empty()) return;
    const SaveFolder folder = run.MakeFolder(run.Folder(), m_folderName);
    if (!folder.IsOpen()) return;
    ExportEach(run, m_files.size(), [&](size_t i) { SaveOne(run, folder, *m_files[i]); });
}

void MediaExport::SaveOne(SaveRun& run, const SaveFolder& folder, const NSFileData& file) const {
    const QString name = file.Name();
    const std::optional<BackupFilePath> source = file.StoredFile();
    if (!source) {
        // Without a stored file there is nothing to copy; the path the file would have had is
        // counted as failed, and the return ends this record alone.
        run.CountFailure(folder.PathOf(ExportPaths::SafeFileName(name)));
        return;
    }
    if (m_convertVoice && file.isVoiceSuffix()) {
        SaveVoice(run, folder, file, *source);
        return;
    }
    run.CopyFile(*source, folder, name);
}

void MediaExport::SaveVoice(SaveRun& run, const SaveFolder& folder, const NSFileData& file,
                            const BackupFilePath& source) const {
    VoiceSave::Save(run, folder, file.Name(), source);
}
