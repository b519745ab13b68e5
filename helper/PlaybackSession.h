// PlaybackSession: one medium played by the helper for the program (PlaybackService): the player,
// its audio output and video sink, the program's commands read as they arrive and the player's
// changes told back, frames scaled to the program's frame size and sent one at a time (through
// the program's frame memory when it handed one over and they fit it); its sound goes to the
// default output, or nowhere when there is none. Owns the medium's descriptor while it plays. The
// helper's main thread.
#pragma once

#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QObject>
#include <QSocketNotifier>
#include <QVideoFrame>
#include <QVideoSink>

#include "MediaHelperChannel.h"

class PlaybackSession : public QObject {
public:
    static constexpr int kEndedByProgram = 1;

    PlaybackSession(MediaHelperChannel& channel, UniqueFd medium, QSize frameSize, float volume);

    // Plays in an event loop of its own (Qt's media backend outlives it: the application's loop
    // would take it down as it ends) until the program ends the medium, kEndedByProgram (the
    // requests after it are left unread), or the channel or the protocol breaks, 0.
    int Play();

private:
    void Commands();
    // One command; false when it breaks the protocol.
    bool Take(MediaHelperChannel::Message& command);
    bool TakeFrameMemory(MediaHelperChannel::Message& command);
    void Tell(uint32_t kind, const std::vector<uint8_t>& body = {});
    void TellStatus();
    void FrameChanged(const QVideoFrame& frame);
    void SendFrame(const QVideoFrame& frame);
    void UseDefaultOutput();
    void End(int code = 0);

    MediaHelperChannel& m_channel;
    UniqueFd m_medium;
    UniqueFd m_frameMemory;  // the program's, written with pwrite only
    uint64_t m_frameMemoryBytes = 0;
    QSize m_frameSize;
    QMediaPlayer m_player;
    QAudioOutput m_audio;
    QVideoSink m_sink;
    QSocketNotifier m_commands;
    QEventLoop m_loop;
    QVideoFrame m_waiting;        // the latest frame not yet sent
    bool m_frameOut = false;      // a frame was sent and not yet taken
};
