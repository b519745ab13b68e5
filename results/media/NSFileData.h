// NSFileData: the media views' own copy of one found file (NSDeletedFile), with its day key.
// Made once on the main thread when a delivery arrives and never changed after; shared by the
// views, the thumbnail workers and the save thread as an immutable record (compared by identity).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BackupFilePath.h"
#include "NSDeletedFile.h"

class BackupFileResolver;

struct NSFileData {
    std::string FileName;    // shown and saved under this name
    std::string BackUpPath;  // backup folder, ending with "/"
    std::string SHA1;        // stored file's location below BackUpPath (upper-case ID)
    std::string Suffix;      // "*.jpg;" as the scan framed it
    int64_t mtime = 0;       // the file's day (local midnight, Unix seconds)
    int64_t atime = 0;
    int64_t ctime = 0;
    QString DayKey;          // "yyyy-MM-dd" of mtime in the user's time zone
    // The resolver of BackUpPath, shared by the records of one folder (it keeps its listing
    // cached while they live).
    std::shared_ptr<BackupFileResolver> Resolver;

    // The copy of a delivered file; `resolver` is that of its BackUpPath (found when null).
    static std::shared_ptr<const NSFileData> From(const NSDeletedFile& file,
                                                  std::shared_ptr<BackupFileResolver> resolver = nullptr);
    // Copies of a delivery, one resolver per backup folder.
    static std::vector<std::shared_ptr<const NSFileData>> FromAll(const std::vector<std::shared_ptr<NSDeletedFile>>& files);
    // The day key of a time: "yyyy-MM-dd" in local time.
    static QString getTimeKey(int64_t mtime);
    // The stored file: its real path, found without regard to case, with the backup folder it
    // is read inside; nullopt when it is missing or refused (BackupFileAccess).
    std::optional<BackupFilePath> StoredFile() const;
    // Key of the stored file across records (thumbnail cache).
    QString StoreKey() const { return QString::fromStdString(BackUpPath + SHA1); }
    // The whole name (saving); the name as widgets show it (PlainText::Shown).
    QString Name() const { return QString::fromStdString(FileName); }
    QString ShownName() const;
    // True for the WeChat voice suffixes "*.aud;" and "*.AUD;".
    bool isVoiceSuffix() const { return Suffix == "*.aud;" || Suffix == "*.AUD;"; }
};

using FileDataPtr = std::shared_ptr<const NSFileData>;
using FileDataList = std::vector<FileDataPtr>;
