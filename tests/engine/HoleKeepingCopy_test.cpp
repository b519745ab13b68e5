// A copy that keeps the holes of its file: the data stretches land at their own offsets (moved
// on by the caller's offset), the holes are neither read nor written, and the copy gets the
// file's length; a stop set by another thread between two chunks ends it before the next one; a
// read or write that fails ends it with that failure.
#include "HoleKeepingCopy.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kChunk = HoleKeepingCopy::kChunkBytes;

// Writes `bytes` at `offset` of the file (made when missing), leaving what lies before it.
void PutAt(const fs::path& file, uint64_t offset, const std::string& bytes) {
    if (!fs::exists(file)) std::ofstream(file, std::ios::binary).flush();
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Whether the file system of `dir` keeps holes (a file grown by truncation takes no room).
bool KeepsHoles(const fs::path& dir) {
    const fs::path probe = dir / "probe";
    PutAt(probe, 0, "x");
    fs::resize_file(probe, 64 * kChunk);
    RawFile file;
    const bool holes = file.Open(probe.string()) && file.DataStretches().size() == 1 &&
                       file.DataStretches().front().end < 64 * kChunk;
    fs::remove(probe);
    return holes;
}

// A copy kept in memory: what was written where, and the length it was given.
struct MemoryCopy {
    std::string bytes;
    uint64_t written = 0;  // bytes handed to writeAt
    int writes = 0;
    CopyTarget Target() {
        return {[this](uint64_t at, std::span<const uint8_t> part) {
                    if (bytes.size() < at + part.size()) bytes.resize(at + part.size(), '\0');
                    bytes.replace(at, part.size(), reinterpret_cast<const char*>(part.data()), part.size());
                    written += part.size();
                    ++writes;
                    return true;
                },
                [this](uint64_t length) {
                    bytes.resize(length, '\0');
                    return true;
                }};
    }
};

std::string FileBytes(const fs::path& file) {
    std::string bytes(fs::file_size(file), '\0');
    std::ifstream(file, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

}  // namespace

TEST(HoleKeepingCopy, CopiesTheDataAtItsOffsetsAndKeepsTheHoles) {
    TempDir dir;
    if (!KeepsHoles(dir.Path())) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    struct Data {
        uint64_t at;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<Data> data;
        uint64_t length;  // 0: as the data ends
    };
    const std::string big(kChunk + 5, 'b');
    const Case cases[] = {
        {"dense, more than one chunk", {{0, big}}, 0},
        {"a hole in the middle", {{0, "head"}, {4 * kChunk, "middle"}}, 0},
        {"a hole first and last", {{2 * kChunk, big}}, 6 * kChunk},
        {"only a hole", {}, 4 * kChunk},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = dir / "source";
        std::ofstream(source, std::ios::binary).flush();
        uint64_t data = 0;
        for (const Data& d : c.data) {
            PutAt(source, d.at, d.bytes);
            data += d.bytes.size();
        }
        if (c.length) fs::resize_file(source, c.length);
        RawFile in;
        ASSERT_TRUE(in.Open(source.string()));
        uint64_t held = 0;  // the data the file system says the file holds
        for (const FileStretch& stretch : in.DataStretches()) held += stretch.end - stretch.begin;
        // The file system may keep a little around small data in one block.
        EXPECT_GE(held, data);
        EXPECT_LT(held, data + 2 * 65536);
        const HoleKeepingCopy copy(in);
        for (const uint64_t offset : {uint64_t(0), uint64_t(6)}) {
            MemoryCopy out;
            out.bytes.assign(offset, '\0');  // what the caller wrote before the copy
            ASSERT_EQ(copy.Run(out.Target(), offset), CopyEnd::kCopied);
            EXPECT_EQ(out.written, held);
            EXPECT_EQ(out.bytes.size(), offset + fs::file_size(source));
            EXPECT_EQ(out.bytes.substr(offset), FileBytes(source));
            EXPECT_EQ(out.bytes.substr(0, offset), std::string(offset, '\0'));
        }
        fs::remove(source);
    }
}

// The stop is set by another thread while the third chunk is written: the copy writes no fourth.
TEST(HoleKeepingCopy, AStopFromAnotherThreadEndsTheCopyBeforeTheNextChunk) {
    TempDir dir;
    const fs::path source = dir / "source";
    PutAt(source, 0, std::string(8 * kChunk, 'd'));
    RawFile in;
    ASSERT_TRUE(in.Open(source.string()));
    const HoleKeepingCopy copy(in);

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool thirdWritten = false;
    MemoryCopy memory;
    CopyTarget target = memory.Target();
    target.writeAt = [&, write = target.writeAt](uint64_t at, std::span<const uint8_t> part) {
        const bool ok = write(at, part);
        if (memory.writes == 3) {
            std::unique_lock lock(mutex);
            thirdWritten = true;
            cv.notify_all();
            cv.wait(lock, [&] { return stop.load(); });
        }
        return ok;
    };
    CopyEnd end = CopyEnd::kCopied;
    std::thread worker([&] { end = copy.Run(target, 0, [&] { return stop.load(); }); });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return thirdWritten; });
        stop = true;
        cv.notify_all();
    }
    worker.join();
    EXPECT_EQ(end, CopyEnd::kStopped);
    EXPECT_EQ(memory.writes, 3);
    EXPECT_EQ(memory.written, 3 * kChunk);
}

TEST(HoleKeepingCopy, AFailedReadOrWriteEndsTheCopy) {
    TempDir dir;
    const fs::path source = dir / "source";
    PutAt(source, 0, std::string(4 * kChunk, 'd'));
    RawFile in;
    ASSERT_TRUE(in.Open(source.string()));
    const HoleKeepingCopy copy(in);
    {
        MemoryCopy memory;
        CopyTarget target = memory.Target();
        target.writeAt = [&, write = target.writeAt](uint64_t at, std::span<const uint8_t> part) {
            return write(at, part) && memory.writes < 2;
        };
        EXPECT_EQ(copy.Run(target), CopyEnd::kWriteFailed);
        EXPECT_EQ(memory.writes, 2);
    }
    // The file shrinks after its stretches were found: the read of what is gone fails.
    fs::resize_file(source, 2 * kChunk + 1);
    MemoryCopy memory;
    EXPECT_EQ(copy.Run(memory.Target()), CopyEnd::kReadFailed);
    EXPECT_EQ(memory.written, 2 * kChunk);
}
