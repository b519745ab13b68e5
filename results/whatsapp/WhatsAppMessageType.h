// WhatsAppMessageType: the message types of a WhatsApp message (eType) that the view draws and
// the save writes; any other value is drawn as text and saved as "null". Constants; any thread.
#pragma once

#include <cstdint>

namespace WhatsAppMessageType {
inline constexpr int64_t kText = 0;
inline constexpr int64_t kPicture = 1;
inline constexpr int64_t kVideo = 2;
inline constexpr int64_t kVoice = 3;
inline constexpr int64_t kContactCard = 4;
inline constexpr int64_t kLocation = 5;
inline constexpr int64_t kNotice = 6;
inline constexpr int64_t kFile = 8;
inline constexpr int64_t kSystem = 10;
inline constexpr int64_t kAnimation = 11;
inline constexpr int64_t kSticker = 15;
inline constexpr int64_t kCall = 10000;
}  // namespace WhatsAppMessageType
