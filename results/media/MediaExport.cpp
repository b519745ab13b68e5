#include "MediaExport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <mutex>

#include "ExportEach.h"
#include "ExportPaths.h"
#include "SaveRun.h"
#include "VoiceConverter.h"
#include "VoiceFile.h"

namespace {
std::mutex g_converterMutex;
MediaExport::SilkToMp3 g_silkToMp3;

MediaExport::SilkToMp3 Converter() {
    std::lock_guard lock(g_converterMutex);
    return g_silkToMp3;
}
}  // namespace

MediaExport::MediaExport(FileDataList files, QString folderName, bool convertVoice)
    : m_files(std::move(files)), m_folderName(std::move(folderName)), m_convertVoice(convertVoice) {}

MediaExport::~MediaExport() = default;

void MediaExport::SetSilkToMp3(SilkToMp3 converter) {
    std::lock_guard lock(g_converterMutex);
    g_silkToMp3 = std::move(converter);
}

void MediaExport::RecoryData(SaveRun& run) {
    if (m_files.empty()) return;
    const QString folder = run.MakeFolder(run.Folder(), m_folderName);
    if (folder.isEmpty()) return;
    ExportEach(run, m_files.size(), [&](size_t i) { SaveOne(run, folder, *m_files[i]); });
}

void MediaExport::SaveOne(SaveRun& run, const QString& folder, const NSFileData& file) const {
    const QString name = file.Name();
    const std::optional<QString> source = file.StoredPath();
    if (!source) {
        run.CountFailure(QDir(folder).filePath(ExportPaths::SafeFileName(name)));
        return;
    }
    if (m_convertVoice && file.isVoiceSuffix()) {
        SaveVoice(run, folder, file, *source);
        return;
    }
    run.CopyFile(*source, folder, name);
}

void MediaExport::SaveVoice(SaveRun& run, const QString& folder, const NSFileData& file, const QString& source) const {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        run.CountFailure(QDir(folder).filePath(ExportPaths::SafeFileName(file.Name())));
        return;
    }
    const QByteArray head = in.peek(16);
    if (IsSilkVoiceData({reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())})) {
        const QString name = ExportPaths::SafeFileName(VoiceFile::WithExtension(file.Name(), QStringLiteral("mp3")));
        // The converter writes its own file: reserve a new name first, so nothing is overwritten.
        QFile reserved;
        const QString target = ExportPaths::CreateNewFile(folder, name, reserved);
        reserved.close();
        bool converted = false;
        if (!target.isEmpty()) {
            if (const SilkToMp3 convert = Converter()) {
                converted = convert(source, target);
            } else {
                if (!m_converter)
                    m_converter = std::make_unique<VoiceConverter>(
                        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString());
                converted = m_converter->SaveMp3(source.toStdString(), target.toStdString());
            }
        }
        if (!converted) {
            if (!target.isEmpty()) QFile::remove(target);
            run.CountFailure(target.isEmpty() ? QDir(folder).filePath(name) : target);
        }
        return;
    }
    in.close();
    const QString name = VoiceFile::WithExtension(file.Name(), VoiceFile::RealExtension(head));
    run.CopyFile(source, folder, name, VoiceFile::NeedsAmrHeader(head) ? QByteArray(VoiceFile::kAmrHeader) : QByteArray());
}
