/*
 * Turns the language's direction flag into Qt's layout direction and wraps joined values in
 * invisible Unicode marks.
 */
#include "WritingDirection.h"

#include "NSLanguage.h"

namespace WritingDirection {

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
}  // namespace

Qt::LayoutDirection Reading() {
    return NSLanguage::shareInstance().Direction() == 1 ? Qt::RightToLeft : Qt::LeftToRight;
}

QString Isolate(const QString& value) {
    // Marks around nothing would make an empty value test as non-empty.
    if (value.isEmpty()) return value;
    return QChar(kFirstStrongIsolate) + value + QChar(kPopDirectionalIsolate);
}

}  // namespace WritingDirection
