/*
 * Converts a SILK voice file to PCM in the work folder or to MP3 through an open descriptor. Both
 * paths decode through the one m_helper and keep m_mutex for the whole conversion, so the getters
 * wait until it ends. m_error describes the latest conversion, while m_playAllLeng keeps its old
 * value when decoding fails.
 */
#include "VoiceConverter.h"

#include "EngineLog.h"
#include "Mp3Export.h"
#include "ScanWorkFolder.h"
#include "SilkDecode.h"

#include <string_view>

bool IsSilkVoiceData(std::span<const uint8_t> firstBytes) {
    constexpr std::string_view kMarker = "#!SILK_V3";
    size_t end = firstBytes.size() < 10 ? firstBytes.size() : 10;
    // Setting end to i also stops the loop. Ten bytes are just enough for the nine-byte marker at
    // offset 1.
    for (size_t i = 0; i < end; ++i)
        if (firstBytes[i] == 0) end = i;  // the search ends at the first NUL
    const std::string_view text(reinterpret_cast<const char*>(firstBytes.data()), end);
    return text.find(kMarker) != std::string_view::npos;
}

VoiceConverter::VoiceConverter(std::filesystem::path workParent)
    : m_workFolder(std::make_unique<ScanWorkFolder>(std::move(workParent), std::filesystem::path())) {}

// Defined here because the header only forward-declares ScanWorkFolder, and unique_ptr needs the
// complete type to delete it.
VoiceConverter::~VoiceConverter() = default;

float VoiceConverter::PlayAllLeng() const {
    std::lock_guard lock(m_mutex);
    return m_playAllLeng;
}

std::string VoiceConverter::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

std::filesystem::path VoiceConverter::NewPcmPath() {
    const auto& folder = m_workFolder->Path();
    if (folder.empty()) return {};
    return folder / ("voice-" + std::to_string(++m_pcmCounter) + ".pcm");
}

std::filesystem::path VoiceConverter::ConvertToPcmFile(const BackupFilePath& voice) {
    // No lock here: DecodeToPcmFile takes m_mutex, which is not recursive.
    return DecodeToPcmFile(voice).path;
}

PcmConversion VoiceConverter::DecodeToPcmFile(const BackupFilePath& voice, const CancelToken* cancel) {
    std::lock_guard lock(m_mutex);
    SilkDecodeResult decoded = DecodeSilkFile(voice, m_helper, cancel);
    PcmConversion result;
    result.eFailure = decoded.eFailure;
    if (!decoded.bDecoded) {
        result.sError = m_error = decoded.sMessage;
        return result;
    }
    result.bDecoded = true;
    // Set before writing, so the length survives a failed write; bDecoded then stays true, and the
    // empty path and sError tell of the failure.
    result.fDuration = m_playAllLeng = decoded.fDuration;
    const auto pcm = NewPcmPath();
    if (pcm.empty() || !WritePcmFile(pcm, decoded.samples)) {
        result.sError = m_error = "cannot write the decoded voice into the work folder";
        return result;
    }
    m_error.clear();
    result.path = pcm;
    return result;
}

bool VoiceConverter::SaveMp3(const BackupFilePath& voice, int descriptor) {
    std::lock_guard lock(m_mutex);
    SilkDecodeResult decoded = DecodeSilkFile(voice, m_helper);
    if (!decoded.bDecoded) {
        m_error = decoded.sMessage;
        EngineLog("SaveMP3:" + m_error);
        return false;
    }
    m_playAllLeng = decoded.fDuration;
    if (!WritePcmAsMp3(decoded.samples, descriptor)) {
        m_error = "cannot write the MP3 file";
        EngineLog("SaveMP3:" + m_error);
        return false;
    }
    m_error.clear();
    return true;
}

void VoiceConverter::RemovePcmFile(const std::filesystem::path& pcm) {
    std::lock_guard lock(m_mutex);
    const auto& folder = m_workFolder->Path();
    // The comparison is by spelling, so the path must be given as DecodeToPcmFile returned it.
    if (pcm.empty() || folder.empty() || pcm.parent_path() != folder) return;  // only our own files
    std::error_code ec;
    std::filesystem::remove(pcm, ec);
}
