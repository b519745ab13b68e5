// MbdbFileRescue: finds the files that the damaged stretches of a Manifest.mbdb still name. A
// record damaged past reading (its lengths broken or overwritten) leaves its texts in the bytes
// passed over, and a file of the backup is named by its file ID, the SHA-1 of "<domain>-<path>":
// a domain and a text of those bytes whose file ID names a file that lies in the backup are
// that file's domain and path, whatever else of the record was lost (its size and times).
//   R1. The texts of a stretch are the strings that their own length prefix frames there, and
//       each longest run of text (UTF-8 without control characters) with and without its first
//       character (a length byte that happens to be a letter); at most kMaxPathBytes each.
//   R2. The domains tried are the manifest's own and the texts of R1 that name one ("Domain").
//   R3. Every domain is tried with every text, up to a budget of tries; what lies in the backup
//       is a found file, once each.
// Free function; any thread.
#pragma once

#include "MbdbReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MbdbNamedFile {
    std::string sDomain;
    std::string sRelativePath;
};

struct MbdbRescue {
    std::vector<MbdbNamedFile> found;
    bool budgetSpent = false;  // R3's budget ran out before every pair was tried
};

// `liesInBackup` answers whether a file of that file ID lies in the backup.
MbdbRescue FindFilesNamedIn(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped,
                            const std::vector<std::string_view>& domains,
                            const std::function<bool(const std::string& fileId)>& liesInBackup,
                            size_t maxTries = 250000);
