#include "VoiceFile.h"

namespace VoiceFile {

QString RealExtension(const QByteArray& head) {
    if (head.startsWith("#!AMR")) return QStringLiteral("amr");
    if (head.startsWith("ID3") || (head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0))
        return QStringLiteral("mp3");
    if (head.size() >= 8 && head.mid(4, 4) == "ftyp") return QStringLiteral("m4a");
    if (head.startsWith("RIFF")) return QStringLiteral("wav");
    if (head.startsWith("OggS")) return QStringLiteral("ogg");
    return QStringLiteral("amr");
}

bool NeedsAmrHeader(const QByteArray& head) { return RealExtension(head) == QStringLiteral("amr") && !head.startsWith("#!AMR"); }

QString WithExtension(const QString& name, const QString& extension) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + u'.' + extension;
}

}  // namespace VoiceFile
