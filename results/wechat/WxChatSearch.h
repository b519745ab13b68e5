// WxChatSearch: what the message search of the WeChat view compares: the text a message shows
// (text and system lines, a link's title and description, a card's name and id, a call's text,
// a location); pictures, voice and videos never match, whatever their stored path holds.
// Pure; any thread (localised texts are read from the language table).
#pragma once

#include <QByteArray>

#include "NSWxChatModel.h"

namespace WxChatSearch {
bool Matches(const NSWxChatModel& message, const QByteArray& lowerKey);
}  // namespace WxChatSearch
