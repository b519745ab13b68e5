/*
 * Takes a SILK voice file through checks that go from cheap to costly: size, header, packet count,
 * and only then the helper that decodes. Each failed check ends the call with its own reason and a
 * printed message. The conversion to a PCM file builds on that result, and the PCM functions at
 * the end turn samples into little-endian bytes and back.
 */
#include "SilkDecode.h"

#include "BackupFileAccess.h"
#include "ByteReader.h"
#include "CancelToken.h"
#include "RawFile.h"
#include "SilkStream.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

namespace {

// The flush makes a message appear at once even when standard output is a pipe or file, where it
// would otherwise wait in the buffer.
void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The file's bytes, at most limit + 1 of them (so that a longer file shows as longer than the
// limit without being read whole), opened by the rules of BackupFileAccess (a regular file inside
// its backup folder, never waiting on a pipe); nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileUpTo(const BackupFilePath& source, size_t limit) {
    RawFile file;
    // A true result from OpenBackupFile() means the file was not opened.
    if (OpenBackupFile(file, source)) return std::nullopt;
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(file.Size(), uint64_t(limit) + 1)));
    if (!file.ReadAt(0, bytes)) return std::nullopt;
    return bytes;
}

// Starts from a fresh result, so a failure carries no samples and leaves nResult at 0 and bDecoded
// false.
SilkDecodeResult Failed(SilkFailure why, std::string message) {
    SilkDecodeResult result;
    result.eFailure = why;
    result.sMessage = std::move(message);
    Print(result.sMessage);
    return result;
}

SilkDecodeResult HelperFailed(const SilkHelper& helper, const CancelToken* cancel) {
    // The helper returns no samples in either case, so the token decides which failure is
    // reported. A cancel that arrives just after a real decoder failure is reported as a cancel
    // too.
    const bool cancelled = cancel && cancel->Cancelled();
    return Failed(cancelled ? SilkFailure::Cancelled : SilkFailure::Decoder, "Error: " + helper.LastError() + "\n");
}

// The samples of the last pass, taken as the mean per pass: every encoder writes packets of one
// size, for which the two agree (the decoder itself runs whole inside the helper).
size_t LastPassSamples(size_t samples, size_t passes) { return passes ? samples / passes : 0; }

}  // namespace

SilkDecodeResult DecodeSilkFile(const BackupFilePath& voice, SilkHelper& helper, const CancelToken* cancel) {
    const std::string source = voice.path.string();
    const auto file = ReadFileUpTo(voice, kSilkFileLimit);
    if (!file) return Failed(SilkFailure::Unreadable, "Error: could not open input file " + source + "\n");
    // The read stops at one byte over the limit, so this size shows that the file is too long, not
    // how long it is.
    if (file->size() > kSilkFileLimit)
        return Failed(SilkFailure::TooLarge, "Error: not a voice message, larger than " + std::to_string(kSilkFileLimit) +
                                                 " bytes " + source + "\n");
    const SilkHeaderCheck header = CheckSilkHeader(*file);
    if (!header.bMatch) return Failed(SilkFailure::WrongHeader, "Error: Wrong Header " + header.sRead + "\n");

    const SilkPackets framed = FrameSilkPackets(*file, header.nPayloadStart);
    if (framed.packets.size() > kSilkPacketLimit)
        return Failed(SilkFailure::TooLarge, "Error: not a voice message, more than " + std::to_string(kSilkPacketLimit) +
                                                 " packets " + source + "\n");
    SilkDecodeResult result;
    if (framed.bLimit) {
        // Only the passes finished before the limit have written samples.
        const std::span<const std::span<const uint8_t>> decoded(framed.packets.data(), framed.nDecodedBeforeLimit);
        // When no pass finished before the limit, the helper is not called. The result still
        // counts as decoded, with no samples and a duration worked out from the packet counts.
        if (!decoded.empty()) {
            auto samples = helper.Decode(BuildSilkStream(decoded), cancel);
            if (!samples) return HelperFailed(helper, cancel);
            result.samples = std::move(*samples);
        }
        result.bDecoded = true;
        result.fDuration = SilkDurationAtLimit(framed.packets.size(), decoded.size(),
                                               LastPassSamples(result.samples.size(), SilkPassCount(decoded.size())));
        return result;  // nResult 0: the stream was not decoded whole
    }
    auto samples = helper.Decode(BuildSilkStream(framed.packets), cancel);
    if (!samples) return HelperFailed(helper, cancel);
    result.samples = std::move(*samples);
    // The only place where nResult becomes 1, so it stands for a stream that was decoded whole.
    result.nResult = 1;
    result.bDecoded = true;
    result.fDuration = SilkDuration(framed.packets.size(),
                                    LastPassSamples(result.samples.size(), SilkPassCount(framed.packets.size())));
    return result;
}

void PcmToBytes(std::span<const int16_t> samples, std::span<uint8_t> out) {
    // Stops at whichever runs out first, the samples or the room for a whole pair of bytes. A
    // sample of -2 is 0xfffe and is written as fe, ff.
    for (size_t i = 0; i < samples.size() && 2 * i + 1 < out.size(); ++i) {
        const auto u = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(u & 0xff);
        out[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
}

bool WritePcmFile(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    PcmToBytes(samples, bytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check because closing writes out what is still buffered; a full disk may
    // show only then.
    out.close();
    if (out) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
}

std::optional<std::vector<int16_t>> ReadPcmFile(const std::filesystem::path& path) {
    // The limit is one below the maximum because ReadFileUpTo() adds 1 to it, which would
    // otherwise wrap to 0 where size_t has 64 bits.
    const auto bytes = ReadFileUpTo(BackupFilePath::OwnFile(path), std::numeric_limits<size_t>::max() - 1);
    if (!bytes) return std::nullopt;
    std::vector<int16_t> samples(bytes->size() / 2);
    ByteReader reader(*bytes);
    for (auto& s : samples) s = static_cast<int16_t>(reader.U16LE().value_or(0));
    return samples;
}

int ConvertSilkFileToPcm(const BackupFilePath& source, const std::filesystem::path& pcm,
                         float* duration, SilkHelper& helper) {
    SilkDecodeResult decoded = DecodeSilkFile(source, helper);
    // Tests bDecoded, not nResult: a stream stopped at the limit still gets its file and duration,
    // although the call returns 0 for it.
    if (!decoded.bDecoded) return 0;
    if (!WritePcmFile(pcm, decoded.samples)) {
        Print("Error: could not open output file " + pcm.string() + "\n");
        return 0;
    }
    if (duration) *duration = decoded.fDuration;
    return decoded.nResult;
}
