// VoiceFile: what the media views need to know of a voice or audio file from its first bytes:
// how it is played (SILK decoder, AMR player, or the media player for containers), the AMR header
// that a headerless AMR voice needs, and the extension a WeChat voice file ("*.aud;") that is not
// SILK really has (kept on saving). Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace VoiceFile {
inline constexpr char kAmrHeader[] = "#!AMR\n";  // 6 bytes
// How many first bytes the tests below look at.
inline constexpr int kHeadBytes = 16;

// The container the first bytes show, by its header:
//   offset | bytes                        | container
//   0      | "#!AMR"                      | "amr" (AMR with its header)
//   0      | "ID3", or FF Ex, layer not 0 | "mp3" (MPEG audio frame)
//   0      | FF F0/F1/F8/F9, or "ADIF"    | "aac" (ADTS frame, ADIF header)
//   4      | "ftyp"                       | "m4a" (also m4r, mp4: one family)
//   0, 8   | "RIFF", "WAVE"               | "wav" (another RIFF form, such as "AVI ", is none)
//   0      | "OggS"                       | "ogg" (Opus or Vorbis)
//   0      | "caff"                       | "caf"
//   0, 8   | "FORM", "AIFF" or "AIFC"     | "aiff"
// Empty when the bytes show none of them (headerless AMR shows none).
QString Container(const QByteArray& head);

// How a file is played. `voiceFile`: a chat's voice file (WeChat "*.aud;"), whose bytes that
// show no container are headerless AMR; any other file showing no container goes to the media
// player, which says whether it can play it.
enum class Playback { Silk, Amr, HeaderlessAmr, Media };
Playback PlaybackOf(const QByteArray& head, bool voiceFile);

// The extension of a voice file that is not SILK: Container(), or "amr" for headerless AMR.
QString RealExtension(const QByteArray& head);
// True when the voice file must get kAmrHeader in front (headerless AMR).
bool NeedsAmrHeader(const QByteArray& head);
// The file name with its extension (after the last ".") replaced by `extension`.
QString WithExtension(const QString& name, const QString& extension);
}  // namespace VoiceFile
