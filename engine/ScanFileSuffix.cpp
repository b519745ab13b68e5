/*
 * Loads the suffix lists and the contact filter into memory and answers lookups from there.
 * InitScanFileSuffix empties the lists, loads the filter, then fills the lists through one XML
 * callback; only the XML decides its result, so a missing filter just leaves the filter empty.
 * Both loaders take their bytes from ReadResource, which bounds the size. The loads take no lock,
 * so they must finish before other threads query.
 */
#include "ScanFileSuffix.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "CHandles.h"
#include "EngineLog.h"
#include "PlistValues.h"
#include "XmlStartTagReader.h"

namespace {

// The resources are a few kilobytes; anything beyond this is not ours.
constexpr std::uintmax_t kMaxResourceBytes = 4u << 20;

// An empty file gives an empty text, not nullopt, so callers must handle both.
std::optional<std::string> ReadResource(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxResourceBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken would leave zero bytes at the end, so a short
    // read counts as failure.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

}  // namespace

bool ScanFileSuffix::InitScanFileSuffix(const std::filesystem::path& confPath,
                                        const std::filesystem::path& optionPath) {
    m_photo.clear();
    m_video.clear();
    m_audio.clear();
    m_other.clear();
    LoadWxFilter(optionPath);
    const bool ok = LoadSuffixes(confPath);
    EngineLog(ok ? "conf.xml文件解析成功" : "conf.xml文件解析失败");
    return ok;
}

bool ScanFileSuffix::LoadSuffixes(const std::filesystem::path& confPath) {
    const auto document = ReadResource(confPath);
    if (!document) return false;
    // A "Filed" item belongs to the class element opened most recently, whatever the nesting;
    // before any class element items count as "other".
    std::vector<std::string>* current = &m_other;
    const auto result = XmlStartTagReader::Read(*document, [&](const XmlStartTag& tag) {
        if (tag.sName == "Filed") {
            // An item without FILEEXT could never match a suffix; it is left out.
            if (const std::string* ext = tag.Attribute("FILEEXT")) current->push_back(*ext);
        } else if (tag.sName == "PhotoWildcard") {
            current = &m_photo;
        } else if (tag.sName == "VideoWildcard") {
            current = &m_video;
        } else if (tag.sName == "AudioWildcard") {
            current = &m_audio;
        } else if (tag.sName == "OtherExt") {
            current = &m_other;
        }
    });
    // Items gathered before a failure are not removed here, so false does not guarantee empty
    // lists.
    return result.bOk;
}

void ScanFileSuffix::LoadWxFilter(const std::filesystem::path& optionPath) {
    m_wxFilter.clear();
    const auto bytes = ReadResource(optionPath);
    if (!bytes || bytes->empty()) return;
    plist_t raw = nullptr;
    plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &raw);
    // The owner frees the whole tree on every return; a failed parse leaves raw null, which the
    // next test catches.
    const PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return;
    // Borrowed from root: it must not be freed and is valid only while root lives.
    plist_t filter = plist_dict_get_item(root.get(), "WxFilter");
    if (!filter || plist_get_node_type(filter) != PLIST_DICT) return;

    ForEachPlistDictItem(filter, [this](const char* key, plist_t value) {
        if (auto text = PlistText(value)) m_wxFilter[key] = std::move(*text);
        return true;
    });
}

bool ScanFileSuffix::isWXChar(std::string_view wxId, std::string_view /*name*/) const {
    const auto it = m_wxFilter.find(wxId);
    // An ID listed with an empty text is treated as not listed.
    return it != m_wxFilter.end() && !it->second.empty();
}

// Compares whole items: "*.JPG;" matches "*.jpg;", while "jpg" or ".jpg" does not.
bool ScanFileSuffix::Contains(const std::vector<std::string>& items, std::string_view item) {
    for (const auto& candidate : items)
        if (EqualIgnoringAsciiCase(candidate, item)) return true;
    return false;
}

std::string ScanFileSuffix::Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += item;
    return out;
}
