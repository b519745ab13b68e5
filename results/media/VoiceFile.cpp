/*
 * Sorts a voice or audio file by its leading bytes. Container() does the header tests, and the
 * playback choice, the saved extension and the need for an AMR header all rest on its answer, so a
 * new format is added there. An empty answer is read as headerless AMR when the file is a chat's
 * voice file.
 */
#include "VoiceFile.h"

#include "VoiceConverter.h"

namespace VoiceFile {

namespace {
// Reads 0 past the end, which fails the sync test, so short or empty input needs no length check.
uchar At(const QByteArray& head, int i) { return i < head.size() ? uchar(head[i]) : 0; }

// MPEG audio frame sync: eleven bits set. Its two layer bits (mask 0x06 of the second byte) are
// 00 in an ADTS (AAC) header, whose sync is twelve bits; any other layer is MPEG audio (mp3).
bool FrameSync(const QByteArray& head) { return At(head, 0) == 0xFF && (At(head, 1) & 0xE0) == 0xE0; }
int Layer(const QByteArray& head) { return (At(head, 1) >> 1) & 0x03; }
// The mask drops bits 3 and 0: F1 and F9 both give F0, while FB gives F2 and is left to mp3.
bool Adts(const QByteArray& head) { return FrameSync(head) && (At(head, 1) & 0xF6) == 0xF0; }
}  // namespace

QString Container(const QByteArray& head) {
    if (head.startsWith("#!AMR")) return QStringLiteral("amr");
    if (head.startsWith("ID3") || (FrameSync(head) && Layer(head) != 0)) return QStringLiteral("mp3");
    if (Adts(head) || head.startsWith("ADIF")) return QStringLiteral("aac");
    if (head.mid(4, 4) == "ftyp") return QStringLiteral("m4a");
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE") return QStringLiteral("wav");
    if (head.startsWith("OggS")) return QStringLiteral("ogg");
    if (head.startsWith("caff")) return QStringLiteral("caf");
    if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC")) return QStringLiteral("aiff");
    return {};
}

Playback PlaybackOf(const QByteArray& head, bool voiceFile) {
    // SILK is tested first: Container() has no name for it, so a chat's SILK voice would pass for
    // headerless AMR.
    if (IsSilkVoiceData({reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size())})) return Playback::Silk;
    const QString container = Container(head);
    if (container == QStringLiteral("amr")) return Playback::Amr;
    if (container.isEmpty() && voiceFile) return Playback::HeaderlessAmr;
    return Playback::Media;
}

QString RealExtension(const QByteArray& head) {
    const QString container = Container(head);
    return container.isEmpty() ? QStringLiteral("amr") : container;
}

bool NeedsAmrHeader(const QByteArray& head) { return Container(head).isEmpty(); }

QString WithExtension(const QString& name, const QString& extension) {
    // A dot at index 0 is kept as part of the name: ".aud;" becomes ".aud;.mp3", while "a.b.aud;"
    // becomes "a.b.mp3".
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + u'.' + extension;
}

}  // namespace VoiceFile
