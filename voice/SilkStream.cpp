/*
 * Checks the header of a SILK voice file, cuts what follows into packets, rebuilds them as one
 * stream for the decoder and computes the voice's length. nPayloadStart from CheckSilkHeader is
 * the start for FrameSilkPackets. The packets it returns are views, so the file's bytes must live
 * until BuildSilkStream has copied them.
 */
#include "SilkStream.h"

#include "ByteReader.h"

#include <string_view>

namespace {

constexpr std::string_view kMarker = "#!SILK_V3";
constexpr uint8_t kMarkerPrefix = 0x02;
constexpr size_t kBufferedPackets = 3;  // the packet being decoded and the two after it

}  // namespace

SilkHeaderCheck CheckSilkHeader(std::span<const uint8_t> file) {
    SilkHeaderCheck check;
    ByteReader reader(file);
    const auto first = reader.U8();
    if (!first) return check;
    // After 0x02 the whole marker follows; any other first byte stands for its "#".
    const std::string_view expected = *first == kMarkerPrefix ? kMarker : kMarker.substr(1);
    // A short file still yields the bytes it has, for the mismatch message: after 0x02 and three
    // more bytes, three are read. A match leaves the position at 10 after 0x02, at 9 otherwise.
    const size_t available = reader.Remaining() < expected.size() ? reader.Remaining() : expected.size();
    const auto text = reader.TakeText(available);
    const std::string_view read = text.value_or(std::string_view());
    if (read != expected) {
        check.sRead = std::string(read.substr(0, read.find('\0')));  // printed as a C string
        return check;
    }
    check.sRead = std::string(read);
    check.bMatch = true;
    check.nPayloadStart = reader.Position();
    return check;
}

SilkPackets FrameSilkPackets(std::span<const uint8_t> file, size_t payloadStart, size_t limit) {
    SilkPackets result;
    ByteReader reader(file, payloadStart);
    size_t buffered = 0;  // bytes of the packets in the decoder's window
    for (;;) {
        const auto rawLength = reader.U16LE();
        if (!rawLength) break;                                 // rule 1: end of file
        const int16_t length = static_cast<int16_t>(*rawLength);
        if (length < 0) break;                                 // rule 1: end marker
        // Once two or more packets are in, buffered holds just the last two. With limit 250 and
        // sizes 100, 100, 50, 120, the fourth would make 150 + 120 = 270, so three packets are
        // kept and 3 - 2 = 1 counts as decoded.
        if (buffered + static_cast<size_t>(length) > limit) {  // rule 2
            result.bLimit = true;
            result.nDecodedBeforeLimit =
                result.packets.size() >= kBufferedPackets - 1 ? result.packets.size() - (kBufferedPackets - 1) : 0;
            break;
        }
        const auto payload = reader.Take(static_cast<size_t>(length));
        if (!payload) break;                                   // rule 1: payload cut short
        result.packets.push_back(*payload);
        buffered += payload->size();
        // Once the window is full the oldest packet is decoded and leaves it.
        if (result.packets.size() >= kBufferedPackets)
            buffered -= result.packets[result.packets.size() - kBufferedPackets].size();
    }
    return result;
}

std::vector<uint8_t> BuildSilkStream(std::span<const std::span<const uint8_t>> packets) {
    std::vector<uint8_t> stream;
    size_t size = 1 + kMarker.size();
    for (const auto& p : packets) size += 2 + p.size();
    stream.reserve(size);
    stream.push_back(kMarkerPrefix);
    stream.insert(stream.end(), kMarker.begin(), kMarker.end());
    for (const auto& p : packets) {
        // Two bytes, low first, hold the length; framing admits at most 32,767, so a packet from
        // there fits.
        stream.push_back(static_cast<uint8_t>(p.size() & 0xff));
        stream.push_back(static_cast<uint8_t>(p.size() >> 8));
        stream.insert(stream.end(), p.begin(), p.end());
    }
    return stream;
}

size_t SilkPassCount(size_t packets) { return packets < 2 ? 2 : packets; }

float SilkDuration(size_t packets, size_t lastPassSamples) {
    // 480 samples make 20 ms, so 50 packets last (50 + 2) x 20 = 1040 ms, or 1.04 s. A part of a
    // millisecond is dropped.
    const size_t ms = lastPassSamples / kSilkSamplesPerMs;
    return static_cast<float>(static_cast<double>((packets + 2) * ms) / 1000.0);
}

float SilkDurationAtLimit(size_t packets, size_t passesWritten, size_t lastPassSamples) {
    if (passesWritten == 0) return 0.0f;
    const size_t ms = lastPassSamples / kSilkSamplesPerMs;
    return static_cast<float>(static_cast<double>(packets * ms) / 1000.0);
}
