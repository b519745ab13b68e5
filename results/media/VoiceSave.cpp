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
        const QString mp3 = ExportPaths::SafeFileName(VoiceFile::WithExtension(name, QStringLiteral("mp3")));
        // The converter writes its own file: reserve a new name first, so nothing is overwritten.
        QFile reserved;
        const QString target = ExportPaths::CreateNewFile(folder, mp3, reserved);
        reserved.close();
        bool converted = false;
        if (!target.isEmpty()) {
            if (const SilkToMp3 convert = Converter()) {
                converted = convert(source, target);
            } else {
                converted = AudPlay::shareInstance().SaveMP3(source, target);
            }
        }
        if (!converted) {
            if (!target.isEmpty()) QFile::remove(target);
            run.CountFailure(target.isEmpty() ? QDir(folder).filePath(mp3) : target);
            return {};
        }
        return target;
    }
    return run.CopyNewFile(source, folder, VoiceFile::WithExtension(name, VoiceFile::RealExtension(head)),
                           VoiceFile::NeedsAmrHeader(head) ? QByteArray(VoiceFile::kAmrHeader) : QByteArray());
}

}  // namespace VoiceSave
