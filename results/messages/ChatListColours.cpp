/*
 * Grey and red are starting colours that TextContrast adjusts to the background given, so the same
 * text can differ in shade between the list and a bubble.
 */
#include "ChatListColours.h"

#include "TextContrast.h"

namespace ChatListColours {

QColor Background(bool dark) { return dark ? QColor(33, 34, 35) : QColor(246, 246, 246); }

QColor SecondaryText(bool dark) { return SecondaryTextOn(Background(dark)); }

QColor SecondaryTextOn(const QColor& background) {
    return TextContrast::Reaching(QColor(128, 128, 128), background, TextContrast::kTarget);
}

QColor DeletedText(const QColor& background) {
    return TextContrast::Reaching(QColor(Qt::red), background, TextContrast::kTarget);
}

}  // namespace ChatListColours
