// MbdbFileRescue: finds the files that the damaged stretches of a Manifest.mbdb still name. A
// record damaged past reading (its lengths broken or overwritten) leaves its texts in the bytes
// passed over, and a file of the backup is named by its file ID, the SHA-1 of "<domain>-<path>":
// a domain and a text of those bytes whose file ID names a file that lies in the backup are
// that file's domain and path, whatever else of the record was lost (its size and times).
//   R1. The texts of a stretch are the strings that their own length prefix frames there, and
//       each longest run of text (UTF-8 without control characters) with and without its first
//       character (a length byte that happens to be a letter); at most kMaxPathBytes each.
//   R2. Of a stretch's texts, in the order they begin, the first and the last half of
//       maxTextsPerStretch are kept: a damaged record's texts lie at the stretch's start, those
//       of a record whose start was overwritten at its end. They are views into the image, so
//       a stretch costs one pass over its bytes and memory for the texts kept, whatever it holds.
//   R3. The domains tried are the manifest's own and the kept texts that name one ("Domain").
//   R4. Every domain is tried with every kept text, the longest texts first (a path is longer
//       than the chance texts of random bytes), up to a budget of tries; what lies in the backup
//       is a found file, once each.
//   R5. A stop request ends the search: it is asked every MbdbReader::kStopCheckBytes bytes
//       and every kStopCheckTries tries.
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

struct MbdbRescueLimits {
    size_t maxTextsPerStretch = 1024;  // R2
    size_t maxTries = 250000;          // R4
};

struct MbdbRescue {
    std::vector<MbdbNamedFile> found;
    size_t textsKept = 0;      // R2: the texts kept over all stretches
    size_t tries = 0;          // R4: the domain and text pairs tried
    bool budgetSpent = false;  // a limit left texts of a stretch (R2) or pairs (R4) untried
    bool stopped = false;      // R5: a stop request ended the search
};

inline constexpr size_t kStopCheckTries = 256;

// `liesInBackup` answers whether a file of that file ID lies in the backup; `stopRequested`
// (may be empty) whether the search is to end.
MbdbRescue FindFilesNamedIn(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped,
                            const std::vector<std::string_view>& domains,
                            const std::function<bool(const std::string& fileId)>& liesInBackup,
                            const std::function<bool()>& stopRequested, MbdbRescueLimits limits = {});
