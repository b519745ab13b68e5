#include "ExportFile.h"

#include "ExportPaths.h"
#include "SaveRun.h"

ExportFile::ExportFile(SaveRun& run) : m_run(run) {}

ExportFile::~ExportFile() { Close(); }

bool ExportFile::Create(const QString& folder, const QString& name, NameNumbering& numbering) {
    m_path = ExportPaths::CreateNewFile(folder, name, m_file, &numbering);
    return !m_path.isEmpty();
}

bool ExportFile::Write(const QByteArray& bytes) {
    if (m_closed || !m_file.isOpen()) {
        MarkFailed();
        return false;
    }
    if (m_file.write(bytes) != bytes.size()) MarkFailed();
    return !m_failed;
}

bool ExportFile::WriteAt(qint64 at, QByteArrayView bytes) {
    if (m_closed || !m_file.isOpen() || !m_file.seek(at)) {
        MarkFailed();
        return false;
    }
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) MarkFailed();
    return !m_failed;
}

bool ExportFile::Resize(qint64 length) {
    if (m_closed || !m_file.isOpen() || !m_file.resize(length)) MarkFailed();
    return !m_failed;
}

bool ExportFile::Close() {
    if (m_closed) return !m_failed;
    m_closed = true;
    if (m_file.isOpen()) {
        if (!m_file.flush()) MarkFailed();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) MarkFailed();
    }
    return !m_failed;
}

void ExportFile::MarkFailed() {
    if (m_failed) return;
    m_failed = true;
    m_run.CountFailure(m_path);
}

void ExportFile::Discard() {
    m_closed = true;
    m_file.close();
    if (!m_path.isEmpty()) QFile::remove(m_path);
}
