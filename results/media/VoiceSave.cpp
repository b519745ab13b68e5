#include "VoiceSave.h"

#include <QDir>
#include <QFile>
#include <mutex>

#include "AudPlay.h"
#include "BackupFileDevice.h"
#include "ExportPaths.h"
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

QString Save(SaveRun& run, const QString& folder, const QString& name, const BackupFilePath& source) {
    std::unique_ptr<QFile> in = BackupFileDevice::Open(source);
    if (!in) {
        run.CountFailure(QDir(folder).filePath(ExportPaths::SafeFileName(name)));
        return {};
    }
    const QByteArray head = in->peek(16);
    in.reset();
    if (IsSilkVoiceData({reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())})) {
        // The converter writes its own file: reserve a new name first (counted when it cannot be
        // made), so nothing is overwritten.
        std::unique_ptr<ExportFile> reserved =
            run.CreateFile(folder, VoiceFile::WithExtension(name, QStringLiteral("mp3")));
        if (!reserved) return {};
        const QString target = reserved->Path();
        const SilkToMp3 convert = Converter();
        if (!reserved->Close() ||
            !(convert ? convert(source, target) : AudPlay::shareInstance().SaveMP3(source, target))) {
            reserved->MarkFailed();  // once per file: not again when its close failed
            reserved->Discard();
            return {};
        }
        return target;
    }
    return run.CopyNewFile(source, folder, VoiceFile::WithExtension(name, VoiceFile::RealExtension(head)),
                           VoiceFile::NeedsAmrHeader(head) ? QByteArray(VoiceFile::kAmrHeader) : QByteArray());
}

}  // namespace VoiceSave
