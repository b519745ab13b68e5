#include "SaveRun.h"

#include <QDir>

#include "BackupFileDevice.h"
#include "ExportPaths.h"
#include "NSRecoryDataUpdateDelegate.h"

SaveRun::SaveRun(QString folder, NSRecoryDataUpdateDelegate* delegate)
    : m_folder(std::move(folder)), m_delegate(delegate) {}

bool SaveRun::isStopSave() const { return m_delegate ? m_delegate->isStopSave() : false; }

void SaveRun::SaveDataProgress(int total, int done) {
    if (m_delegate) m_delegate->SaveDataProgress(total, done);
}

QString SaveRun::MakeFolder(const QString& parent, const QString& name) {
    const QString made = ExportPaths::CreateNewFolder(parent, name, &m_numbering);
    if (made.isEmpty()) CountFailure(QDir(parent).filePath(ExportPaths::SafeFileName(name)));
    return made;
}

std::unique_ptr<ExportFile> SaveRun::CreateFile(const QString& folder, const QString& name) {
    auto file = std::make_unique<ExportFile>(*this);
    if (!file->Create(folder, name, m_numbering)) {
        CountFailure(QDir(folder).filePath(ExportPaths::SafeFileName(name)));
        return nullptr;
    }
    return file;
}

bool SaveRun::CopyFile(const BackupFilePath& source, const QString& folder, const QString& name,
                       const QByteArray& prefix) {
    return !CopyNewFile(source, folder, name, prefix).isEmpty();
}

QString SaveRun::CopyNewFile(const BackupFilePath& source, const QString& folder, const QString& name,
                             const QByteArray& prefix) {
    const std::unique_ptr<QFile> in = BackupFileDevice::Open(source);
    if (!in) {
        CountFailure(QDir(folder).filePath(ExportPaths::SafeFileName(name)));
        return {};
    }
    std::unique_ptr<ExportFile> out = CreateFile(folder, name);
    if (!out) return {};
    if (!prefix.isEmpty() && !out->Write(prefix)) return {};
    constexpr qint64 kChunk = 1 << 20;
    while (!in->atEnd()) {
        const QByteArray chunk = in->read(kChunk);
        if (chunk.isEmpty() && in->error() != QFileDevice::NoError) {
            out->MarkFailed();
            return {};
        }
        if (!out->Write(chunk)) return {};
    }
    return out->Close() ? out->Path() : QString();
}

void SaveRun::CountFailure(const QString& path) {
    std::lock_guard lock(m_mutex);
    if (m_failures.fetch_add(1) == 0) m_firstFailure = path;
}

QString SaveRun::FirstFailure() const {
    std::lock_guard lock(m_mutex);
    return m_firstFailure;
}
