// ReadingDirections: the languages that layout tests run in, of both writing directions: Arabic
// and Hebrew read right to left, English and Japanese left to right. Right to left comes first,
// so a layout left over from the English start is seen. Header-only test helper.
#pragma once

#include <QByteArray>

#include "NSLanguage.h"

struct ReadingCase {
    qint64 language;
    bool rightToLeft;
    // The language's folder name, for failure messages.
    QByteArray Name() const { return NSLanguage::FolderForCode(language).toUtf8(); }
};

inline constexpr ReadingCase kReadingCases[] = {{7, true}, {NSLanguage::kEnglish, false}, {17, true}, {3, false}};
