// WxMessageKind: the WeChat message kinds (eType) the chat view draws and the save writes; any
// other kind is drawn and saved as text. Constants; any thread.
#pragma once

#include <cstdint>

namespace WxMessageKind {
inline constexpr int64_t kPicture = 3;
inline constexpr int64_t kVoice = 34;
inline constexpr int64_t kCard = 42;
inline constexpr int64_t kVideo = 43;
inline constexpr int64_t kSticker = 47;
inline constexpr int64_t kLocation = 48;
inline constexpr int64_t kLink = 49;
inline constexpr int64_t kCall = 50;
inline constexpr int64_t kVideo2 = 62;
inline constexpr int64_t kRedPacket = 100001;
inline constexpr int64_t kFile = 100002;

// Kinds whose content is a media path: a message search never matches them.
inline constexpr bool IsMedia(int64_t kind) {
    return kind == kPicture || kind == kVoice || kind == kVideo || kind == kVideo2;
}
}  // namespace WxMessageKind
