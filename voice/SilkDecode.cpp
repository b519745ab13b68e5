#include "SilkDecode.h"

#include "ByteReader.h"
#include "SilkStream.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

SilkDecodeResult Failed(std::string message) {
    SilkDecodeResult result;
    result.sMessage = std::move(message);
    Print(result.sMessage);
    return result;
}

// The samples of the last pass, taken as the mean per pass: every encoder writes packets of one
// size, for which the two agree (the decoder itself runs whole inside the helper).
size_t LastPassSamples(size_t samples, size_t passes) { return passes ? samples / passes : 0; }

}  // namespace

SilkDecodeResult DecodeSilkFile(const std::filesystem::path& source, SilkHelper& helper) {
    const auto file = ReadWholeFile(source);
    if (!file) return Failed("Error: could not open input file " + source.string() + "\n");
    const SilkHeaderCheck header = CheckSilkHeader(*file);
    if (!header.bMatch) return Failed("Error: Wrong Header " + header.sRead + "\n");

    const SilkPackets framed = FrameSilkPackets(*file, header.nPayloadStart);
    SilkDecodeResult result;
    if (framed.bLimit) {
        // Only the passes finished before the limit have written samples.
        const std::span<const std::span<const uint8_t>> decoded(framed.packets.data(), framed.nDecodedBeforeLimit);
        if (!decoded.empty()) {
            auto samples = helper.Decode(BuildSilkStream(decoded));
            if (!samples) return Failed("Error: " + helper.LastError() + "\n");
            result.samples = std::move(*samples);
        }
        result.bDecoded = true;
        result.fDuration = SilkDurationAtLimit(framed.packets.size(), decoded.size(),
                                               LastPassSamples(result.samples.size(), SilkPassCount(decoded.size())));
        return result;  // nResult 0: the stream was not decoded whole
    }
    auto samples = helper.Decode(BuildSilkStream(framed.packets));
    if (!samples) return Failed("Error: " + helper.LastError() + "\n");
    result.samples = std::move(*samples);
    result.nResult = 1;
    result.bDecoded = true;
    result.fDuration = SilkDuration(framed.packets.size(),
                                    LastPassSamples(result.samples.size(), SilkPassCount(framed.packets.size())));
    return result;
}

bool WritePcmFile(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xff));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
}

std::optional<std::vector<int16_t>> ReadPcmFile(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    std::vector<int16_t> samples(bytes->size() / 2);
    ByteReader reader(*bytes);
    for (auto& s : samples) s = static_cast<int16_t>(reader.U16LE().value_or(0));
    return samples;
}

int ConvertSilkFileToPcm(const std::filesystem::path& source, const std::filesystem::path& pcm,
                         float* duration, SilkHelper& helper) {
    SilkDecodeResult decoded = DecodeSilkFile(source, helper);
    if (!decoded.bDecoded) return 0;
    if (!WritePcmFile(pcm, decoded.samples)) {
        Print("Error: could not open output file " + pcm.string() + "\n");
        return 0;
    }
    if (duration) *duration = decoded.fDuration;
    return decoded.nResult;
}
