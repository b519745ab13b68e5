#include "PlaybackService.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>
#include <malloc.h>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "ByteReader.h"
#include "HelperLimits.h"
#include "MediaHelperProtocol.h"
#include "PlaybackSession.h"
#include "UniqueFd.h"

namespace PlaybackService {

namespace {

// The heap a prepared player touches ahead: a first frame's decode, conversion and send take about
// this much, and a page's first touch costs a new process more than the work done in it.
constexpr size_t kWarmHeap = size_t(16) << 20;

// Makes the heap hold kWarmHeap touched and free. Every thread allocates from the one heap (the
// decoder's threads too), blocks under 32 MiB come from it, and it is not given back below 64 MiB
// free: a player's helper plays media only, and what it holds free counts in each medium's
// allowance (Run).
void WarmHeap() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, int(kWarmHeap * 2));
    mallopt(M_TRIM_THRESHOLD, int(kWarmHeap * 4));
    void* block = std::malloc(kWarmHeap);
    if (!block) return;
    std::memset(block, 1, kWarmHeap);
    // The system's first read of a page of a new process costs as much again: a frame written out
    // of these pages is read by it. Written to a memory file of its own (no file is opened).
    if (const UniqueFd scratch(memfd_create("warm", MFD_CLOEXEC)); scratch.Valid())
        for (size_t done = 0; done < kWarmHeap;) {
            const ssize_t n = write(scratch.Get(), static_cast<uint8_t*>(block) + done, kWarmHeap - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    asm volatile("" : : "r"(block) : "memory");  // the touch is the point: not to be optimised away
    std::free(block);
}

}  // namespace

void Prepare() {
    WarmHeap();
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoOutput(&sink);
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        QAudioOutput audio;
        player.setAudioOutput(&audio);
        player.setAudioOutput(nullptr);
    }
}

bool Run(MediaHelperChannel& channel, MediaHelperChannel::Message request, HelperLimits& limits) {
    ByteReader body(request.Body());
    const std::optional<QSize> frameSize = MediaHelperProtocol::ReadSize(body);
    const auto volume = body.U32();
    const auto allowance = body.U64();
    if (!request.fd.Valid() || !frameSize || !volume || !allowance) return false;
    // What the heap holds free (touched ahead by Prepare, or left by the last medium) is part of
    // the allowance, not beside it.
    const uint64_t heldFree = mallinfo2().fordblks;
    if (!limits.AllowCpu(0) || !limits.AllowMemory(*allowance - std::min<uint64_t>(*allowance, heldFree))) return false;
    {
        PlaybackSession session(channel, std::move(request.fd), *frameSize, float(std::min<uint32_t>(*volume, 1000)) / 1000.0f);
        if (session.Play() != PlaybackSession::kEndedByProgram) return false;
    }  // the player, its threads and the medium's descriptors are gone
    return channel.Send(MediaHelperProtocol::kMediaEnded, {}, MediaHelperChannel::Clock::time_point::max()) ==
           MediaHelperChannel::Io::Done;
}

}  // namespace PlaybackService
