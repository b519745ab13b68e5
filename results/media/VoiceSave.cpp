#include "VoiceSave.h"

#include <QFile>
#include <mutex>

#include "AudPlay.h"
#include "BackupFileDevice.h"
#include "ExportPaths.h"
#include "SaveFolder.h"
#include "SaveRun.h"
#include "VoiceConverter.h"
#include "VoiceFile.h"

namespace {
std::mutex g_converterMutex;
VoiceSave::SilkToMp3 g_silkToMp3;

VoiceSave::SilkToMp3 Converter() {
    std::lock_guard lock(g_converterMutex);
    return g_silkToMp3;
}
}  // namespace

namespace VoiceSave {

void SetSilkToMp3(SilkToMp3 converter) {
    std::lock_guard lock(g_converterMutex);
    g_silkToMp3 = std::move(converter);
}

QString Save(SaveRun& run, const SaveFolder& folder, const QString& name, const BackupFilePath& source) {
    std::unique_ptr<QFile> in = BackupFileDevice::Open(source);
    if (!in) {
        run.CountFailure(folder.PathOf(ExportPaths::SafeFileName(name)));
        return {};
    }
    const QByteArray head = in->peek(16);
    in.reset();
    if (IsSilkVoiceData({reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())})) {
        // The converter writes into a new file the save made (counted when it cannot be made), so
        // nothing is overwritten and nothing is reached by its path.
        std::unique_ptr<ExportFile> out = run.CreateFile(folder, VoiceFile::WithExtension(name, QStringLiteral("mp3")));
        if (!out) return {};
        const SilkToMp3 convert = Converter();
        const int descriptor = out->Descriptor();
        if (!(convert ? convert(source, descriptor) : AudPlay::shareInstance().SaveMP3(source, descriptor)) ||
            !out->Close()) {
            out->MarkFailed();  // once per file: not again when its close failed
            out->Discard();
            return {};
        }
        return out->Path();
    }
    return run.CopyNewFile(source, folder, VoiceFile::WithExtension(name, VoiceFile::RealExtension(head)),
                           VoiceFile::NeedsAmrHeader(head) ? QByteArray(VoiceFile::kAmrHeader) : QByteArray());
}

}  // namespace VoiceSave
