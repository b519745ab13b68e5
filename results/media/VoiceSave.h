// VoiceSave: how a save writes a voice file of the backup: SILK voice converted to MP3 (through
// the shared voice driver, AudPlay, or the converter set for tests), any other voice under the
// extension of what it really is (headerless AMR gets its header and ".amr"). The name is made
// new (never overwriting) and the converter writes into the file the save made; a failure is
// counted in the run and leaves no file. Save thread.
#pragma once

#include <QString>
#include <functional>

#include "BackupFilePath.h"

class SaveFolder;
class SaveRun;

namespace VoiceSave {
// Converts a SILK voice file to MP3, written into the open file `descriptor` (made by the save,
// which closes it); false on failure.
using SilkToMp3 = std::function<bool(const BackupFilePath& source, int descriptor)>;

// Writes the voice file `source` (opened by BackupFileDevice) into `folder` as `name` (its
// extension replaced as above); answers the written file's shown path, empty on failure.
QString Save(SaveRun& run, const SaveFolder& folder, const QString& name, const BackupFilePath& source);
// Replaces the SILK converter of every save (tests); empty: the shared voice driver is used.
void SetSilkToMp3(SilkToMp3 converter);
}  // namespace VoiceSave
