// RecordMediaPath: how WeChat and WhatsApp records turn message content into device paths of
// their media and read the bytes of a resolved file (inside its backup folder). A path built from
// content must stay inside the folder it is built under, so a relative part with a ".."
// component is refused. Pure functions (ReadFileBytes reads the file system); any thread.
#pragma once

#include "BackupFilePath.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// folder + relative, or nothing when relative holds a ".." component (a piece between "/"
// separators that is exactly ".."), which could lead out of folder.
std::optional<std::string> DevicePathInside(std::string_view folder, std::string_view relative);

// The path with the extension of its last component replaced by "thumb": "a/b.jpg" gives
// "a/b.thumb", "a/b" gives "a/b.thumb". A leading dot of a name does not start an extension.
std::string WithThumbExtension(std::string_view path);

// The whole content of the file (read by the rules of BackupFileAccess, inside its backup
// folder); nothing when the path is empty or the file cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const BackupFilePath& file);
