// WritingDirection: how texts of two writing directions stand together. The language in use
// gives the reading direction (right to left for Arabic and Hebrew); a value joined into a text
// (a name, a count, a date) is isolated in its own direction, so an Arabic name does not turn
// the date after it around and a count stays at the end of its label. Stateless; Reading()
// reads the language on the main thread, Isolate() runs on any thread.
#pragma once

#include <QString>
#include <Qt>

namespace WritingDirection {

// Right to left when Direction of NSLanguage is 1, else left to right.
Qt::LayoutDirection Reading();
// The value between a first-strong isolate (U+2068) and its pop (U+2069): it takes the
// direction of its own first strong letter and is laid out apart from the text around it.
// An empty value stays empty.
QString Isolate(const QString& value);

}  // namespace WritingDirection
