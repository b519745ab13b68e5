// WxAccountSettings: readers of a WeChat account's two settings files. The settings archive
// ("mmsetting.archive", a keyed-archive property list) gives the user name, nick name and avatar
// URL under their keys (UsrName, NickName, HeadImgUrl/HeadHDImgUrl); an MMKV settings file ("MMappedKV/mmsetting.archive.<user name>") gives the WeChat id,
// nick name and avatar URL. Pure functions over a path or bytes; any thread.
//
// MMKV entry (all integers base-128 little-endian varints, at most 9 bytes, each checked to fit):
//   offset | size | meaning
//   0      | 1    | key length k (02 for the keys "87" and "88")
//   1      | k    | key bytes: "87" WeChat id, "88" nick name, "headimgurl" avatar URL
//   1+k    | 1..9 | value length a
//   ..     | 1..9 | text length b
//   ..     | b    | text bytes
// Rules:
//   M1 entries count only after the user name's bytes have been seen in the file.
//   M2 a value is taken only when (size of b's varint + b) equals a; otherwise the scan moves on
//      by one byte. Each key is taken once; the first fitting entry wins.
//   M3 the keys "87"/"88" are looked for at offsets of 4 and more (with their length byte 02),
//      "headimgurl" (without its length byte) at offsets above 10.
//   M4 no read goes past the end of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The HTTP address prefix of the messenger's avatar image host.
inline constexpr std::string_view kWxAvatarHostPrefix = "http://wx.qlogo.cn/";

struct WxAccountSettings {
    std::string sUserName;
    std::string sNickName;
    std::string sHeadUrl;
};

// Reads a settings archive (a file of the backup folder when one is given: checked once open,
// BackupFileAccess). nullopt when the path is not UTF-8 text (the account is dropped); a
// missing or unreadable file gives empty values (the account is kept). Each array of the
// archive is walked once; `stopRequested` (may be empty) ends the walks, leaving what was read.
std::optional<WxAccountSettings> ReadWxAccountSettings(std::string_view path, const std::filesystem::path& folder = {},
                                                       const std::function<bool()>& stopRequested = {});

struct MmkvAccountValues {
    std::string sWxId;      // "87"
    std::string sNickName;  // "88"
    std::string sHeadUrl;   // "headimgurl"
};

// Scans an MMKV file's bytes for the account of `userName` (rules M1-M4).
MmkvAccountValues ScanMmkvSettings(std::span<const uint8_t> bytes, std::string_view userName);

