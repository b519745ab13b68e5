// VoiceFile: the rules for WeChat voice files ("*.aud;"): the SILK test (the 9 bytes "#!SILK_V3"
// within the first 10 bytes, the search ending at the first NUL byte), the AMR header that a
// headerless AMR file needs, and the extension a voice file that is not SILK really has (kept on
// saving). Pure functions; any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace VoiceFile {
inline constexpr char kAmrHeader[] = "#!AMR\n";  // 6 bytes

bool isSilk(const QByteArray& head);
// The extension of a voice file that is not SILK, from its first bytes: "amr" for AMR (with or
// without its header), or the container that the bytes show ("mp3", "m4a", "wav", "ogg").
QString RealExtension(const QByteArray& head);
// True when the file must get kAmrHeader in front (headerless AMR).
bool NeedsAmrHeader(const QByteArray& head);
// The file name with its extension (after the last ".") replaced by `extension`.
QString WithExtension(const QString& name, const QString& extension);
}  // namespace VoiceFile
