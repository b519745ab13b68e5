/*
 * Writes the files and folders of one save and tallies what could not be saved. MakeFolder and
 * CreateFile share m_numbering for their names. CopyNewFile looks at the stop flag, opens the
 * source and measures the room before it creates anything. Items that could not be written go to
 * m_failures, copies too long for the volume to m_refused, and each counter keeps its first path
 * beside its number.
 */
#include "SaveRun.h"

#include "BackupFileAccess.h"
#include "ExportPaths.h"
#include "HoleKeepingCopy.h"
#include "NSRecoryDataUpdateDelegate.h"
#include "RawFile.h"

SaveRun::SaveRun(SaveFolder folder, NSRecoryDataUpdateDelegate* delegate, RoomLeft roomLeft)
    : m_folder(std::move(folder)),
      m_delegate(delegate),
      m_roomLeft(roomLeft ? std::move(roomLeft) : [](const SaveFolder& in) { return in.RoomLeft(); }) {}

bool SaveRun::isStopSave() const { return m_delegate ? m_delegate->isStopSave() : false; }

void SaveRun::SaveDataProgress(int total, int done) {
    if (m_delegate) m_delegate->SaveDataProgress(total, done);
}

SaveFolder SaveRun::MakeFolder(const SaveFolder& parent, const QString& name) {
    SaveFolder made = parent.MakeFolder(name, m_numbering);
    if (!made.IsOpen()) CountFailure(parent.PathOf(ExportPaths::SafeFileName(name)));
    return made;
}

std::unique_ptr<ExportFile> SaveRun::CreateFile(const SaveFolder& folder, const QString& name) {
    auto file = std::make_unique<ExportFile>(*this);
    if (!file->Create(folder, name, m_numbering)) {
        CountFailure(folder.PathOf(ExportPaths::SafeFileName(name)));
        return nullptr;
    }
    return file;
}

bool SaveRun::CopyFile(const BackupFilePath& source, const SaveFolder& folder, const QString& name,
                       const QByteArray& prefix) {
    return !CopyNewFile(source, folder, name, prefix).isEmpty();
}

QString SaveRun::CopyNewFile(const BackupFilePath& source, const SaveFolder& folder, const QString& name,
                             const QByteArray& prefix) {
    if (isStopSave()) return {};
    // The path before any numbering, for the counts made while there is no new file yet to ask.
    const QString planned = folder.PathOf(ExportPaths::SafeFileName(name));
    RawFile in;
    if (OpenBackupFile(in, source)) {
        CountFailure(planned);
        return {};
    }
    // The copy's whole length is held against the room: a volume that keeps no holes (or a later
    // copy of the folder) writes them out.
    if (!HasRoomFor(folder, quint64(prefix.size()) + in.Size())) {
        Count(m_refused, planned);
        return {};
    }
    const HoleKeepingCopy copy(in);
    std::unique_ptr<ExportFile> out = CreateFile(folder, name);
    if (!out) return {};
    const CopyTarget target{[&out](uint64_t at, std::span<const uint8_t> bytes) {
                                return out->WriteAt(qint64(at),
                                                    QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                            },
                            [&out](uint64_t length) { return out->Resize(qint64(length)); }};
    // The prefix goes in first and Run is given its size, so that the copy follows it: with 9
    // prefix bytes the source begins at byte 9.
    const CopyEnd end = (prefix.isEmpty() || out->Write(prefix))
                            ? copy.Run(target, uint64_t(prefix.size()), [this] { return isStopSave(); })
                            : CopyEnd::kWriteFailed;
    if (end == CopyEnd::kCopied && out->Close()) return out->Path();
    if (end == CopyEnd::kReadFailed) out->MarkFailed();  // a failed write was counted by the file
    // Reached after a stop, a failed read, a failed write or a failed Close; a stop is not counted
    // as a failure.
    out->Discard();
    return {};
}

bool SaveRun::HasRoomFor(const SaveFolder& folder, quint64 bytes) const {
    const std::optional<quint64> room = m_roomLeft(folder);
    // An unknown room refuses nothing, and a copy exactly as long as the room passes.
    return !room || bytes <= *room;
}

void SaveRun::CountFailure(const QString& path) { Count(m_failures, path); }

void SaveRun::Count(Counter& counter, const QString& path) {
    std::lock_guard lock(m_mutex);
    // Number and first path change under one lock, so Unsaved reads pairs that belong together.
    if (counter.count.fetch_add(1) == 0) counter.first = path;
}

QString SaveRun::FirstFailure() const {
    std::lock_guard lock(m_mutex);
    return m_failures.first;
}

SaveRun::Counts SaveRun::Unsaved() const {
    std::lock_guard lock(m_mutex);
    return {m_failures.count.load(), m_failures.first, m_refused.count.load(), m_refused.first};
}
