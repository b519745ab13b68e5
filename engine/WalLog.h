// WalLog: the frames of a SQLite write-ahead log, each checksum checked: which ones SQLite
// applies (up to the last commit of the valid run), which valid ones follow the last commit,
// and which sound ones lie after a damaged frame or were left from an earlier round of the log.
// A pure reader over a read-only file; any thread, one file per call.
//
// Log header (32 bytes; all fields big-endian):
//   offset | size | meaning
//   0      | 4    | magic: 0x377f0682 (checksums over little-endian words), 0x377f0683 (big-endian)
//   4      | 4    | format version, 3007000
//   8      | 4    | page size
//   12     | 4    | checkpoint sequence
//   16     | 8    | salt-1, salt-2: new for every round of the log
//   24     | 8    | checksum-1, checksum-2 over bytes 0..23
// Frame (a 24-byte header, then one page):
//   0      | 4    | page number
//   4      | 4    | database size in pages after the commit; 0 on frames that commit nothing
//   8      | 8    | salt-1, salt-2 of the round that wrote it
//   16     | 8    | checksum-1, checksum-2, running on from the frame before (from the header's for
//          |      | the first) over this header's first 8 bytes and the page
// Checksum: over the bytes as 32-bit words in the magic's order, two at a time (x0, x1):
// s0 += x0 + s1; s1 += x1 + s0.
// Rules (each damage is reported as a WalProblem with the frame, or -1 for the header):
//   W1 the magic, the version, and a page size that is a power of two from 512 to 65536 and
//      equals the database's (when one is given); otherwise no frame is read.
//   W2 only whole frames are read, and only those within the log's first kMaxWalLogBytes (or
//      the limit given): their count is bounded by the file's size and by the room a log needs.
//   W3 a frame of the valid run has the header's salts, a page number above 0, and the
//      checksum running on from the header's (whose own checksum must hold) through every frame
//      before it; the run ends at the first frame that breaks this. SQLite applies the run up to
//      its last commit frame.
//   W4 the frames of the valid run after its last commit are valid but not applied.
//   W5 after the run, a frame is still read when its page number is above 0 and its checksum
//      runs on from the stored checksum of the frame before it, whose salts it shares (the rest
//      of a damaged round, or frames left from an earlier round); the first frame of such a run
//      is read when the one after it is.
#pragma once

#include "RawFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

enum class WalFrameState : uint8_t {
    Applied,      // rule W3: SQLite applies it
    Uncommitted,  // rule W4: after the last commit
    Unapplied,    // rule W5: after a damaged frame, or from an earlier round
};

struct WalFrame {
    uint32_t page = 0;
    uint32_t commitSize = 0;    // database pages after the commit; 0 on other frames
    uint64_t imageOffset = 0;   // where the page's image lies in the log
    uint8_t pageType = 0;       // the image's b-tree page type byte (at 100 on page 1)
    bool currentRound = false;  // salts equal to the header's
    WalFrameState state = WalFrameState::Applied;
};

enum class WalProblemCode : uint8_t {
    HeaderUnreadable,  // rule W1: magic, version or page size
    PageSizeMismatch,  // rule W1: not the database's page size
    HeaderChecksum,    // rule W3: the header's checksum does not hold
    FrameBreaksRun,    // rule W3: the first frame that breaks the valid run
    PartialFrame,      // rule W2: bytes after the last whole frame
    PastLimit,         // rule W2: the first whole frame past the limit
};

struct WalProblem {
    WalProblemCode code;
    int64_t frame = -1;  // -1: the header
};

// The most of a log that is read (rule W2). SQLite folds a log into its database once it passes
// 1,000 pages unless the application stops it, so real logs stay far below; past it a file only
// costs time and disk.
inline constexpr uint64_t kMaxWalLogBytes = uint64_t{1} << 30;

struct WalLog {
    uint32_t pageSize = 0;
    std::vector<WalFrame> frames;  // the frames read, in log order
    uint32_t commits = 0;          // commit frames among the applied ones
    uint32_t databasePages = 0;    // after the last applied commit; 0 without one
    std::vector<WalProblem> problems;

    // The bytes of the log that its frames read lie in: up to the end of the last one, the
    // header alone when none was read, nothing when the header breaks W1. A copy of them is
    // read as the whole log is, by SQLite and by this reader.
    uint64_t ReadBytes() const;
};

// Receives the log's bytes as they are read, in order (the header, then some frames at a time):
// `bytes` lying at offset `at`, and WalLog::ReadBytes of the frames read so far, which only grows.
using WalBytesSink = std::function<void(uint64_t at, std::span<const uint8_t> bytes, uint64_t readBytes)>;

// Reads the log (rules W1 to W5); frames stays empty when the header breaks W1. A database page
// size of 0 takes the log's own. The sink, when given, sees every byte read.
WalLog ReadWalLog(const RawFile& log, uint32_t databasePageSize, uint64_t maxBytes = kMaxWalLogBytes,
                  const WalBytesSink& sink = {});

// The running checksum over `bytes` (a multiple of 8 long) from (s0, s1), in the magic's order.
void WalChecksum(std::span<const uint8_t> bytes, bool bigEndian, uint32_t& s0, uint32_t& s1);
