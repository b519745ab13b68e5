// recory-media: the program's media helper (MediaHelper starts it). It decodes the pictures of a
// backup and plays its media for the program, so that a decoder that crashes, loops or takes
// gigabytes ends only this process: it reads only the files the program hands it as open
// descriptors over its channel (descriptor 3), under the limits the program set and those it
// sets itself before each step (HelperLimits). Pictures, or media played, are served one after
// another for as long as the program keeps it. It ends when its channel ends.
#include <QGuiApplication>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "HelperLimits.h"
#include "MediaHelperChannel.h"
#include "MediaHelperProtocol.h"
#include "PictureService.h"
#include "PlaybackService.h"

namespace {

constexpr size_t kThreadStack = size_t(2) << 20;

// Serves the program's requests until its channel ends; the exit status.
int Serve(MediaHelperChannel& channel, HelperLimits& limits) {
    PictureService::Answers answers(channel);
    for (;;) {
        MediaHelperChannel::Message request;
        if (channel.Receive(request, MediaHelperChannel::Clock::time_point::max()) != MediaHelperChannel::Io::Done) return 0;
        if (request.kind == MediaHelperProtocol::kReadPicture) {
            if (!PictureService::Serve(answers, std::move(request), limits)) return 0;
            continue;
        }
        if (!answers.Flush()) return 0;
        if (request.kind == MediaHelperProtocol::kPreparePlayback && !request.fd.Valid() && request.size == 0) {
            PlaybackService::Prepare();
            continue;
        }
        if (request.kind == MediaHelperProtocol::kOpenMedia) {
            if (!PlaybackService::Run(channel, std::move(request), limits)) return 0;
            continue;
        }
        return 1;  // no request of the protocol
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Threads of 2 MiB stacks (the decoders run on 1 MiB elsewhere), not the 8 MiB of the
    // stack's limit: a decoder's threads fit the allowance beside its pictures.
    pthread_attr_t threads;
    if (pthread_attr_init(&threads) == 0) {
        pthread_attr_setstacksize(&threads, kThreadStack);
        pthread_setattr_default_np(&threads);
        pthread_attr_destroy(&threads);
    }
    // The backend the program plays with (MediaBackend): Qt Multimedia's FFmpeg.
    setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
    // A picture application without a screen: video frames are converted by Qt's picture code.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    HelperLimits limits;
    MediaHelperChannel channel(UniqueFd(3), MediaHelperProtocol::kMaxRequestBody, true);
    const int status = Serve(channel, limits);
    // Nothing is kept: the helper ends at once, without taking apart what it loaded (Qt would
    // read the fonts' configuration only to free it).
    _exit(status);
}
