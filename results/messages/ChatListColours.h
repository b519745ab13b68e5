// ChatListColours: the colours of a chat view's message list: its background in the light and
// the dark appearance, the grey of the rows' secondary lines on it (sender and date lines,
// system notes): the system's grey, darker or lighter just enough to read at 4.5:1 there; and
// the red of a deleted message's texts, on the list or on its bubble, likewise.
// Pure functions; any thread.
#pragma once

#include <QColor>

namespace ChatListColours {
QColor Background(bool dark);
QColor SecondaryText(bool dark);
// The red of a deleted message's text on `background` (the list's, or a bubble's colour).
QColor DeletedText(const QColor& background);
}  // namespace ChatListColours
