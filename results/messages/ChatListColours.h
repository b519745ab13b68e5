// ChatListColours: the colours of a chat view's message list: its background in the light and
// the dark appearance, the grey of the rows' secondary lines on it (sender and date lines,
// system notes) or on a bubble (a card's label): the system's grey, darker or lighter just
// enough to read at 4.5:1 there; and the red of a deleted record's texts (a message's, on the
// list or on its bubble; a record table's row), likewise.
// Pure functions; any thread.
#pragma once

#include <QColor>

namespace ChatListColours {
QColor Background(bool dark);
QColor SecondaryText(bool dark);
// The same grey on `background` (a bubble's colour).
QColor SecondaryTextOn(const QColor& background);
// The red of a deleted record's text on `background` (the list's, a bubble's or a row's colour).
QColor DeletedText(const QColor& background);
}  // namespace ChatListColours
