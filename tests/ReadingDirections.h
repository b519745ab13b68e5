// ReadingDirections: the languages that layout tests run in, of both writing directions: Arabic
// and Hebrew read right to left, English and Japanese left to right. Right to left comes first,
// so a layout left over from the English start is seen. And where a character of a text stands
// once the text is laid out on one line in a direction. Header-only test helper.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QTextLayout>

#include "NSLanguage.h"

struct ReadingCase {
    qint64 language;
    bool rightToLeft;
    // The language's folder name, for failure messages.
    QByteArray Name() const { return NSLanguage::FolderForCode(language).toUtf8(); }
};

inline constexpr ReadingCase kReadingCases[] = {{7, true}, {NSLanguage::kEnglish, false}, {17, true}, {3, false}};

// The x of the cursor before the character at `index` once `text` is laid out on one line in
// `direction` (the character's left edge in a left-to-right run, its right edge in a
// right-to-left one). Ask for a character inside a run: at a run's first character the cursor
// may stand at the run's either end.
inline double VisualX(const QString& text, qsizetype index, Qt::LayoutDirection direction) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.cursorToX(int(index));
}
