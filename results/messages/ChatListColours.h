// ChatListColours: the colours of a chat view's message list: its background in the light and
// the dark appearance, and the grey of the rows' secondary lines on it (sender and date lines,
// system notes): the system's grey, darker or lighter just enough to read at 4.5:1 there.
// Pure functions; any thread.
#pragma once

#include <QColor>

namespace ChatListColours {
QColor Background(bool dark);
QColor SecondaryText(bool dark);
}  // namespace ChatListColours
