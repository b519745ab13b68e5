// VoiceFile: what the media views need to know of a WeChat voice file ("*.aud;") that is not
// SILK (the SILK test is the voice library's): the AMR header that a headerless AMR file needs,
// and the extension the file really has (kept on saving). Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace VoiceFile {
inline constexpr char kAmrHeader[] = "#!AMR\n";  // 6 bytes

// The extension of a voice file that is not SILK, from its first bytes: "amr" for AMR (with or
// without its header), or the container that the bytes show ("mp3", "m4a", "wav", "ogg").
QString RealExtension(const QByteArray& head);
// True when the file must get kAmrHeader in front (headerless AMR).
bool NeedsAmrHeader(const QByteArray& head);
// The file name with its extension (after the last ".") replaced by `extension`.
QString WithExtension(const QString& name, const QString& extension);
}  // namespace VoiceFile
