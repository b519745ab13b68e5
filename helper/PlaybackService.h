// PlaybackService: the helper's side of a medium played (MediaHelperProtocol), its last request:
// the file handed over as a descriptor is played by Qt Multimedia (the FFmpeg backend) within the
// memory the program allowed it (HelperLimits), its sound from this process to the
// default audio output, its frames scaled here to the size the program shows them at and sent one
// at a time (the next once the program took the last); the player's status, playback state,
// position, natural video size and errors are told as they change, and the program's play,
// pause, stop, seek, volume and frame size are taken. Ends when the program ends the medium
// (EndMedia), ends the channel or breaks the protocol. The helper's main thread, in Qt's event
// loop.
#pragma once

#include "MediaHelperChannel.h"

class HelperLimits;

namespace PlaybackService {
// Loads the media player's backend (its plugin and FFmpeg's libraries) and the sound output, and
// touches the heap the first frame will take, so that the medium played next starts without that
// wait; nothing is kept but what Qt keeps loaded and the heap's free pages.
void Prepare();
// Plays the medium `request` (OpenMedia) names; true when the program ended it and was told so
// (the helper serves on), false when the channel ended or the protocol broke (the helper ends).
bool Run(MediaHelperChannel& channel, MediaHelperChannel::Message request, HelperLimits& limits);
}  // namespace PlaybackService
