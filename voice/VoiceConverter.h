// VoiceConverter: one export or preview session of voice conversion. Owns one SilkHelper (the
// decoding child, started on first use) and a work folder of its own in the cache location for
// decoded PCM (never beside the voice file in the backup), removed with everything in it when the
// converter goes. Calls are serialised, so the shared instance may serve the save thread.
#pragma once

#include "SilkDecode.h"
#include "SilkHelper.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>

class CancelToken;
class ScanWorkFolder;

// One decode into a PCM file of the work folder, with everything the caller needs to know of it.
struct PcmConversion {
    std::filesystem::path path;  // empty when nothing was written
    bool bDecoded = false;       // decoding ran: fDuration is valid
    float fDuration = 0.0f;      // seconds
    SilkFailure eFailure = SilkFailure::None;
    std::string sError;          // why nothing was written
};

// A voice file counts as SILK when "#!SILK_V3" stands within its first 10 bytes, the search
// ending at the first NUL byte (so at offset 0, or at offset 1 after a first byte other than 0).
bool IsSilkVoiceData(std::span<const uint8_t> firstBytes);

class VoiceConverter {
public:
    // workParent: the cache folder below which the work folder is made (the system's temporary
    // folder when empty).
    explicit VoiceConverter(std::filesystem::path workParent = {});
    ~VoiceConverter();
    VoiceConverter(const VoiceConverter&) = delete;
    VoiceConverter& operator=(const VoiceConverter&) = delete;

    // Decodes a SILK voice file into a new PCM file of the work folder, unique to this call, and
    // returns its path; empty when nothing could be written (LastError says why). The length of
    // the voice goes into PlayAllLeng() whenever decoding ran.
    std::filesystem::path ConvertToPcmFile(const BackupFilePath& voice);
    // The same, answering all of it at once (for a worker thread, whose caller must not wait on
    // this converter); `cancel` may end the decode early from another thread.
    PcmConversion DecodeToPcmFile(const BackupFilePath& voice, const CancelToken* cancel = nullptr);
    // Decodes a SILK voice file and writes it as MP3 into the open file `descriptor` (made by
    // the caller, who keeps it and removes it on failure). False (LastError says why) when the
    // voice cannot be decoded or the MP3 cannot be written.
    bool SaveMp3(const BackupFilePath& voice, int descriptor);
    // Removes a PCM file this converter made (no longer needed).
    void RemovePcmFile(const std::filesystem::path& pcm);

    float PlayAllLeng() const;
    std::string LastError() const;
    SilkHelper& Helper() { return m_helper; }

private:
    std::filesystem::path NewPcmPath();

    mutable std::mutex m_mutex;
    SilkHelper m_helper;
    std::unique_ptr<ScanWorkFolder> m_workFolder;
    float m_playAllLeng = 0.0f;
    uint64_t m_pcmCounter = 0;
    std::string m_error;
};
