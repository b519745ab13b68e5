/*
 * Sorts the frames of a log in one pass of reads of about 1 MiB. The header is judged first; the
 * frame loop then carries `running`, the checksum of the valid run, and `before`, the head of the
 * preceding frame, against which frames are tested once the run has ended. Run frames start out as
 * applied, and the loops at the end correct their states, since the last commit is known only when
 * the run is over. The sink gets a block after its frames are judged, so the ReadBytes passed
 * along already covers them.
 */
#include "WalLog.h"

#include "ByteReader.h"
#include "LiveCellMap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kMagicLittle = 0x377f0682;
constexpr uint32_t kMagicBig = 0x377f0683;
constexpr uint32_t kVersion = 3007000;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kFrameHeaderSize = 24;
constexpr uint64_t kReadBytes = 1 << 20;

struct Checksum {
    uint32_t s0 = 0, s1 = 0;
    bool operator==(const Checksum&) const = default;
};

struct FrameHead {
    uint32_t page = 0;
    uint32_t commitSize = 0;
    uint64_t salts = 0;
    Checksum stored;
};

// Needs at least the 24 bytes of a frame header, as the reads are dereferenced directly;
// ReadWalLog passes a whole frame.
FrameHead ReadFrameHead(std::span<const uint8_t> bytes) {
    ByteReader r(bytes);
    FrameHead h;
    h.page = *r.U32();
    h.commitSize = *r.U32();
    h.salts = *r.U64();
    h.stored.s0 = *r.U32();
    h.stored.s1 = *r.U32();
    return h;
}

// The running checksum over words in one byte order, each word read at once, the sums kept in
// locals (a store through the references could change the bytes as far as the compiler knows).
template <std::endian kOrder>
void ChecksumIn(std::span<const uint8_t> bytes, uint32_t& s0, uint32_t& s1) {
    auto word = [&](size_t at) {
        uint32_t w = 0;
        std::memcpy(&w, bytes.subspan(at, 4).data(), 4);
        return kOrder == std::endian::native ? w : __builtin_bswap32(w);
    };
    uint32_t a = s0, b = s1;
    // The second sum takes the first one already updated, so the order of the two lines matters:
    // from (0, 0) the words 1, 2, 3, 4 give (1, 3), then (7, 14). Sums wrap at 32 bits. A tail
    // shorter than 8 bytes would be left out, but the lengths used here (24, 8 and a page) are
    // multiples of 8.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        a += word(at) + b;
        b += word(at + 4) + a;
    }
    s0 = a;
    s1 = b;
}

// The checksum of a frame running on from `from`: its header's first 8 bytes, then its page.
Checksum FrameChecksum(std::span<const uint8_t> frame, bool bigEndian, Checksum from) {
    // Bytes 8 to 23, the salts and the stored checksum itself, are not summed; the callers compare
    // them separately. `from` is a copy, so a frame that fails leaves the caller's chain as it
    // was.
    WalChecksum(frame.first(8), bigEndian, from.s0, from.s1);
    WalChecksum(frame.subspan(kFrameHeaderSize), bigEndian, from.s0, from.s1);
    return from;
}

}  // namespace

void WalChecksum(std::span<const uint8_t> bytes, bool bigEndian, uint32_t& s0, uint32_t& s1) {
    if (bigEndian) ChecksumIn<std::endian::big>(bytes, s0, s1);
    else ChecksumIn<std::endian::little>(bytes, s0, s1);
}

uint64_t WalLog::ReadBytes() const {
    if (pageSize == 0) return 0;
    // With pages of 4,096 bytes and one frame read, the image starts at 32 + 24 = 56 and the
    // result is 4,152.
    return frames.empty() ? kHeaderSize : frames.back().imageOffset + pageSize;
}

WalLog ReadWalLog(const RawFile& log, uint32_t databasePageSize, uint64_t maxBytes, const WalBytesSink& sink) {
    WalLog out;
    std::array<uint8_t, kHeaderSize> header{};
    if (!log.ReadAt(0, header)) {
        out.problems.push_back({WalProblemCode::HeaderUnreadable, -1});
        return out;
    }
    ByteReader r(header);
    const uint32_t magic = *r.U32();
    const uint32_t version = *r.U32();
    const uint32_t pageSize = *r.U32();
    r.Skip(4);
    const uint64_t salts = *r.U64();
    const Checksum storedHeader{*r.U32(), *r.U32()};
    // The mask is 0 only for a power of two: 4096 & 4095 is 0, 1536 & 1535 is 1024. The lower
    // bound also keeps out 0, which the mask alone would pass.
    const bool powerOfTwo = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if ((magic != kMagicLittle && magic != kMagicBig) || version != kVersion || !powerOfTwo) {  // rule W1
        out.problems.push_back({WalProblemCode::HeaderUnreadable, -1});
        return out;
    }
    if (databasePageSize != 0 && pageSize != databasePageSize) {  // rule W1
        out.problems.push_back({WalProblemCode::PageSizeMismatch, -1});
        return out;
    }
    // Set before the sink is called, or ReadBytes would report 0 instead of the header's 32 bytes.
    out.pageSize = pageSize;
    if (sink) sink(0, header, out.ReadBytes());
    const bool bigEndian = magic == kMagicBig;
    Checksum running;
    WalChecksum(std::span<const uint8_t>(header).first(24), bigEndian, running.s0, running.s1);
    // A header whose checksum fails does not end the reading: no frame can then be applied, but
    // rule W5 may still take frames, beginning from the header's stored checksum.
    bool inRun = running == storedHeader;  // rule W3
    if (!inRun) out.problems.push_back({WalProblemCode::HeaderChecksum, -1});

    const uint64_t frameSize = kFrameHeaderSize + uint64_t{pageSize};
    const uint64_t size = log.Size();
    // The size is compared first because the unsigned subtraction would wrap. With frames of 4,120
    // bytes, a file of 10,000 bytes holds 2 whole frames and 1,728 bytes over, reported as a
    // partial frame at index 2.
    const uint64_t whole = size < kHeaderSize ? 0 : (size - kHeaderSize) / frameSize;  // rule W2
    const uint64_t count = std::min(whole, maxBytes < kHeaderSize ? 0 : (maxBytes - kHeaderSize) / frameSize);
    if (count < whole)
        out.problems.push_back({WalProblemCode::PastLimit, static_cast<int64_t>(count)});
    else if (size > kHeaderSize && (size - kHeaderSize) % frameSize != 0)
        out.problems.push_back({WalProblemCode::PartialFrame, static_cast<int64_t>(count)});
    // Whole frames are read some at a time, about 1 MiB (at least one frame) a read.
    const uint64_t framesPerRead = std::max<uint64_t>(1, kReadBytes / frameSize);
    std::vector<uint8_t> frames(size_t(std::min(count, framesPerRead) * frameSize));
    uint64_t firstHeld = 0, held = 0;  // the frames in `frames`
    auto handOver = [&] {
        if (sink && held > 0)
            sink(kHeaderSize + firstHeld * frameSize, std::span<const uint8_t>(frames).first(size_t(held * frameSize)),
                 out.ReadBytes());
    };
    // The frame before, as rule W5 needs it: the header stands before the first.
    FrameHead before{0, 0, salts, storedHeader};
    bool beforeTaken = true;
    size_t lastCommit = 0;  // frames [0, lastCommit) are applied
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t offset = kHeaderSize + i * frameSize;
        if (i >= firstHeld + held) {
            // Must come before the new read, which overwrites the buffer and the range that
            // handOver describes.
            handOver();
            firstHeld = i;
            held = std::min(count - i, framesPerRead);
            if (!log.ReadAt(offset, std::span<uint8_t>(frames).first(size_t(held * frameSize)))) {
                // Keeps the last handOver from passing on a buffer whose read failed; the frames
                // of earlier blocks stay in the result.
                held = 0;
                break;
            }
        }
        const std::span<const uint8_t> frame =
            std::span<const uint8_t>(frames).subspan(size_t((i - firstHeld) * frameSize), size_t(frameSize));
        const FrameHead head = ReadFrameHead(frame);
        WalFrame f;
        f.page = head.page;
        f.commitSize = head.commitSize;
        f.imageOffset = offset + kFrameHeaderSize;
        f.pageType = head.page ? frame[kFrameHeaderSize + BtreeHeaderOffset(head.page)] : 0;
        f.currentRound = head.salts == salts;
        if (inRun) {
            const Checksum sum = FrameChecksum(frame, bigEndian, running);
            inRun = f.currentRound && head.page != 0 && sum == head.stored;  // rule W3
            if (inRun) {
                running = sum;
                out.frames.push_back(f);
                // One past the commit frame. Run frames are added without gaps, so the index
                // equals the place in the log: with commits at frames 1 and 3 of a run of five,
                // this ends at 4 and frame 4 becomes uncommitted.
                if (head.commitSize) lastCommit = out.frames.size();
                before = head;
                beforeTaken = true;
                continue;
            }
            // The breaking frame cannot pass the chain test below either, since `before` still
            // holds the run's salts and checksum. The next frame can, being tested against this
            // one's stored checksum. The run never resumes.
            out.problems.push_back({WalProblemCode::FrameBreaksRun, static_cast<int64_t>(i)});
        }
        // Rule W5: sound frames after the run, chained to the frame before them.
        const bool chained = head.page != 0 && head.salts == before.salts &&
                             FrameChecksum(frame, bigEndian, before.stored) == head.stored;
        // A frame with the header's salts has already failed against its own predecessor and is
        // not brought back. If frames 3, 4 and 5 are from an earlier round, frame 3 fits nothing
        // before it; frame 4 chains to it, so 3 and then 4 are added, and frame 5 adds only
        // itself.
        if (chained && !beforeTaken && before.page != 0 && before.salts != salts) {
            // The first of a run left from an earlier round: the frame after it vouches for it.
            WalFrame first;
            first.page = before.page;
            first.commitSize = before.commitSize;
            first.imageOffset = offset - frameSize + kFrameHeaderSize;
            first.state = WalFrameState::Unapplied;
            std::array<uint8_t, 1> type{};
            // Read from the log because the frame before may have lain in the previous block, no
            // longer in the buffer. If the read fails the type stays 0.
            if (log.ReadAt(first.imageOffset + BtreeHeaderOffset(first.page), type)) first.pageType = type[0];
            out.frames.push_back(first);
        }
        if (chained) {
            f.state = WalFrameState::Unapplied;
            out.frames.push_back(f);
        }
        // Updated even when the frame was not taken, so that the next one is tested against its
        // direct neighbour.
        before = head;
        beforeTaken = chained;
    }
    handOver();
    // Rule W4: the valid run's frames after its last commit.
    for (size_t i = lastCommit; i < out.frames.size() && out.frames[i].state == WalFrameState::Applied; ++i)
        out.frames[i].state = WalFrameState::Uncommitted;
    // Each commit overwrites the size given by the one before, leaving that of the last.
    for (size_t i = 0; i < lastCommit; ++i) {
        if (out.frames[i].commitSize == 0) continue;
        ++out.commits;
        out.databasePages = out.frames[i].commitSize;
    }
    return out;
}
