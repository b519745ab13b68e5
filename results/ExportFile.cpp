/*
 * Sends a save's bytes to one descriptor, gathering small appends in memory first. Create has to
 * succeed before the writing calls can. Failure is sticky: after the first one, Write, WriteAt,
 * Resize and Close all answer false.
 */
#include "ExportFile.h"

#include <unistd.h>

#include <span>
#include <utility>

#include "NameNumbering.h"
#include "SaveRun.h"
#include "WholeWrite.h"

ExportFile::ExportFile(SaveRun& run) : m_run(run) {}

ExportFile::~ExportFile() { Close(); }

namespace {
// What Write gathers before it writes: a CSV file's rows go out in few writes.
constexpr qsizetype kBufferBytes = 64 * 1024;

std::span<const uint8_t> Bytes(QByteArrayView bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())};
}
}  // namespace

bool ExportFile::Create(const SaveFolder& folder, const QString& name, NameNumbering& numbering) {
    const SaveFolder::NewFile made = folder.CreateFile(name, numbering);
    if (made.descriptor < 0) return false;
    m_fd = made.descriptor;
    m_folder = folder;
    m_name = made.name;
    m_id = made.id;
    m_path = folder.PathOf(made.name);
    return true;
}

bool ExportFile::Write(const QByteArray& bytes) {
    if (m_closed || m_fd < 0) {
        MarkFailed();
        return false;
    }
    // The whole buffer goes out once it reaches the limit: 40 KiB stays in memory, and 30 KiB more
    // sends all 70 KiB.
    m_buffer += bytes;
    if (m_buffer.size() >= kBufferBytes) Flush();
    return !m_failed;
}

bool ExportFile::WriteAt(qint64 at, QByteArrayView bytes) {
    if (m_closed || m_fd < 0 || at < 0) {
        MarkFailed();
        return false;
    }
    if (Flush() && !WriteWholeAt(m_fd, uint64_t(at), Bytes(bytes))) MarkFailed();
    return !m_failed;
}

bool ExportFile::Resize(qint64 length) {
    // The flush must precede ftruncate, or buffered bytes would be written after the cut and could
    // lengthen the file again.
    if (m_closed || m_fd < 0 || length < 0 || !Flush() || ::ftruncate(m_fd, off_t(length)) != 0) MarkFailed();
    return !m_failed;
}

bool ExportFile::Flush() {
    if (!m_buffer.isEmpty() && !WriteWhole(m_fd, Bytes(m_buffer))) MarkFailed();
    // Cleared after a failed write too, so the same bytes are not sent twice; m_failed keeps the
    // result.
    m_buffer.clear();
    return !m_failed;
}

bool ExportFile::Close() {
    if (m_closed) return !m_failed;
    m_closed = true;
    if (m_fd >= 0) {
        Flush();
        // The member becomes -1 before the result is looked at, so the descriptor is not closed
        // twice.
        if (::close(std::exchange(m_fd, -1)) != 0) MarkFailed();
    }
    return !m_failed;
}

void ExportFile::MarkFailed() {
    if (m_failed) return;
    m_failed = true;
    m_run.CountFailure(m_path);
}

void ExportFile::Discard() {
    // Marking it closed makes the destructor's Close return early.
    m_closed = true;
    m_buffer.clear();
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (!m_name.isEmpty()) m_folder.RemoveMadeFile(m_name, m_id);
}
