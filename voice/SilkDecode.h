// SilkDecode: one SILK voice file to 24000 Hz mono 16-bit PCM. The file rules are ours
// (SilkStream); the decoding runs in the caller's SilkHelper. ConvertSilkFileToPcm writes the
// samples as a raw PCM file. Re-entrant: everything lives in the call; any thread.
#pragma once

#include "BackupFilePath.h"
#include "SilkHelper.h"

class CancelToken;

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Why nothing was decoded.
enum class SilkFailure {
    None,
    Unreadable,   // the file cannot be read
    WrongHeader,  // no SILK header
    TooLarge,     // past kSilkFileLimit bytes or kSilkPacketLimit packets: no voice message
    Decoder,      // the helper could not decode it (missing, failed, overran its deadline)
    Cancelled,    // the caller cancelled the decode
};

struct SilkDecodeResult {
    int nResult = 0;           // 1: the whole stream was decoded; 0: any failure
    bool bDecoded = false;     // decoding ran (the duration is valid)
    float fDuration = 0.0f;    // seconds, when bDecoded
    std::vector<int16_t> samples;
    std::string sMessage;      // why it failed (printed to standard output as well)
    SilkFailure eFailure = SilkFailure::None;
};

// Reads (by the rules of BackupFileAccess: a regular file inside its backup folder, opened
// without waiting), checks and decodes the file. Messages (standard output, the log):
//   "Error: could not open input file %s\n", "Error: Wrong Header %s\n",
//   "Error: not a voice message, larger than %d bytes %s\n",
//   "Error: not a voice message, more than %d packets %s\n", and the helper's failure.
// `cancel`, when given, may end the decode early from another thread (SilkFailure::Cancelled).
SilkDecodeResult DecodeSilkFile(const BackupFilePath& source, SilkHelper& helper,
                                const CancelToken* cancel = nullptr);

// Writes the decoded samples of `source` to `pcm` (raw s16le, no header). Returns 1 when the whole
// stream was decoded, else 0; *duration gets the length in seconds whenever decoding ran and
// is left as it was otherwise. No output file is made when the input, its header or the decoder
// fails ("Error: could not open output file %s\n" when it cannot be created).
int ConvertSilkFileToPcm(const BackupFilePath& source, const std::filesystem::path& pcm,
                         float* duration, SilkHelper& helper);

// Writes samples as raw s16le into `out`, which holds 2 bytes per sample.
void PcmToBytes(std::span<const int16_t> samples, std::span<uint8_t> out);
// Writes samples as raw s16le; false when the file cannot be written in full (a partial file is removed).
bool WritePcmFile(const std::filesystem::path& path, const std::vector<int16_t>& samples);
// Reads a raw s16le file (a last odd byte is dropped); nullopt when it cannot be read.
std::optional<std::vector<int16_t>> ReadPcmFile(const std::filesystem::path& path);
