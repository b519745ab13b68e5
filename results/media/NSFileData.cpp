#include "NSFileData.h"

#include <QDateTime>

#include "BackupFileResolver.h"

std::shared_ptr<const NSFileData> NSFileData::From(const NSDeletedFile& file) {
    auto data = std::make_shared<NSFileData>();
    data->FileName = file.FileName;
    data->BackUpPath = file.BackUpPath;
    data->SHA1 = file.SHA1;
    data->Suffix = file.Suffix;
    data->mtime = file.mtime;
    data->atime = file.atime;
    data->ctime = file.ctime;
    data->DayKey = getTimeKey(file.mtime);
    return data;
}

QString NSFileData::getTimeKey(int64_t mtime) {
    return QDateTime::fromSecsSinceEpoch(mtime).toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> NSFileData::StoredPath() const {
    if (BackUpPath.empty()) return std::nullopt;
    const auto resolver = BackupFileResolver::ForFolder(BackUpPath);
    const std::optional<std::string> path = resolver->Resolve(SHA1);
    if (!path) return std::nullopt;
    return QString::fromStdString(*path);
}
