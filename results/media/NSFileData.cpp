/*
 * Turns scanned files into shared constant records and finds a record's stored file on demand. The
 * record holds on to its folder's resolver, which StoredFile asks for the path at each call.
 */
#include "NSFileData.h"

#include <QDateTime>
#include <map>

#include "BackupFileResolver.h"
#include "PlainText.h"

std::shared_ptr<const NSFileData> NSFileData::From(const NSDeletedFile& file, std::shared_ptr<BackupFileResolver> resolver) {
    auto data = std::make_shared<NSFileData>();
    // With an empty BackUpPath the resolver stays null, and StoredFile then answers nullopt.
    if (!resolver && !file.BackUpPath.empty()) resolver = BackupFileResolver::ForFolder(file.BackUpPath);
    data->Resolver = std::move(resolver);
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

QString NSFileData::ShownName() const { return PlainText::ShownUtf8(FileName); }

std::vector<std::shared_ptr<const NSFileData>> NSFileData::FromAll(const std::vector<std::shared_ptr<NSDeletedFile>>& files) {
    std::vector<std::shared_ptr<const NSFileData>> out;
    out.reserve(files.size());
    std::map<std::string, std::shared_ptr<BackupFileResolver>> resolvers;  // a scan has one folder
    for (const auto& file : files) {
        if (!file) continue;
        // A reference into the map, so a resolver made for one file serves the next of that
        // folder. Null entries are skipped, so the result can be shorter than the input.
        std::shared_ptr<BackupFileResolver>& resolver = resolvers[file->BackUpPath];
        if (!resolver && !file->BackUpPath.empty()) resolver = BackupFileResolver::ForFolder(file->BackUpPath);
        out.push_back(From(*file, resolver));
    }
    return out;
}

QString NSFileData::getTimeKey(int64_t mtime) {
    // Local time decides the day: 0 gives "1970-01-01" in UTC but "1969-12-31" in New York.
    return QDateTime::fromSecsSinceEpoch(mtime).toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<BackupFilePath> NSFileData::StoredFile() const {
    if (!Resolver) return std::nullopt;
    std::optional<std::string> path = Resolver->Resolve(SHA1);
    if (!path) return std::nullopt;
    return BackupFilePath{std::move(*path), Resolver->Folder()};
}
