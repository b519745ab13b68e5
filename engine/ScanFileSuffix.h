// ScanFileSuffix: the suffix configuration of the scan. Reads the suffix lists of the four
// classes (photo, video, audio, other) from the XML resource "exc/conf" and the WeChat system
// IDs whose contacts are hidden from the plist resource "exc/Option", and answers the suffix
// and filter questions of the media pass, the previews and the contact delivery. Filled once
// by InitScanFileSuffix (one thread), then read-only: the const queries may run on any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ScanFileSuffix {
public:
    // Empties the four classes, reads the filter from optionPath (none when the file or its
    // "WxFilter" dictionary is missing) and the classes from confPath, and logs whether the
    // XML resource was read. Returns that result.
    bool InitScanFileSuffix(const std::filesystem::path& confPath, const std::filesystem::path& optionPath);

    // Suffix items ("*." + extension + ";") of each class in file order.
    const std::vector<std::string>& PhotoSuffix() const { return m_photo; }
    const std::vector<std::string>& VideoSuffix() const { return m_video; }
    const std::vector<std::string>& AudioSuffix() const { return m_audio; }
    const std::vector<std::string>& OtherSuffix() const { return m_other; }

    // True when an item of the class equals the given item, compared without regard to ASCII case.
    bool isPhotoSuffix(std::string_view item) const { return Contains(m_photo, item); }
    bool isVideoSuffix(std::string_view item) const { return Contains(m_video, item); }
    bool isAudioSuffix(std::string_view item) const { return Contains(m_audio, item); }
    bool isOtherSuffix(std::string_view item) const { return Contains(m_other, item); }

    // The items of a class joined without separator, e.g. "*.JPG;*.PNG;"; empty for an empty class.
    std::string csPhotoSuffix() const { return Joined(m_photo); }
    std::string csVideoSuffix() const { return Joined(m_video); }
    std::string csAudioSuffix() const { return Joined(m_audio); }
    std::string csOtherSuffix() const { return Joined(m_other); }

    // True when the filter holds a non-empty text under the WeChat ID; the name is not consulted.
    bool isWXChar(std::string_view wxId, std::string_view name) const;
    // WeChat ID -> text, as read from "WxFilter" (entries whose value is not a text are left out).
    const std::map<std::string, std::string, std::less<>>& WxFilter() const { return m_wxFilter; }

private:
    static bool Contains(const std::vector<std::string>& items, std::string_view item);
    static std::string Joined(const std::vector<std::string>& items);
    bool LoadSuffixes(const std::filesystem::path& confPath);
    void LoadWxFilter(const std::filesystem::path& optionPath);

    std::vector<std::string> m_photo, m_video, m_audio, m_other;
    std::map<std::string, std::string, std::less<>> m_wxFilter;
};
