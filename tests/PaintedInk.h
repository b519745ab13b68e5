// PaintedInk: where painted text lies in a picture, by columns: the first and last column of an
// area holding a pixel other than the background, the columns in which two pictures of one size
// differ, and where a word painted alone stands in a painted line. For checking which side of a
// label a joined value is painted on, whatever font draws it. Header-only test helper.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

struct InkSpan {
    int first = -1;  // -1: no ink
    int last = -1;
    bool empty() const { return first < 0; }
};

inline InkSpan InkColumns(const QImage& picture, const QRect& area, const QColor& background) {
    InkSpan span;
    const QRect r = area.intersected(picture.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (picture.pixelColor(x, y) != background) {
                if (span.empty()) span.first = x;
                span.last = x;
                break;
            }
    return span;
}

inline std::vector<int> ChangedColumns(const QImage& before, const QImage& after) {
    std::vector<int> columns;
    for (int x = 0; x < std::min(before.width(), after.width()); ++x)
        for (int y = 0; y < std::min(before.height(), after.height()); ++y)
            if (before.pixelColor(x, y) != after.pixelColor(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// The font with its glyphs placed on whole pixels (full hinting), so that a word is painted
// pixel for pixel alike alone and inside a line, whatever font and font settings the machine has.
inline QFont WholePixelFont(QFont font) {
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

struct InkMatch {
    int shift = 0;     // columns the word moved from its place in its own picture
    InkSpan columns;   // the word's ink columns in the line
    double error = 0;  // grey-level difference at the best place, per unit of the word's own ink
};

// Where the ink of a word, painted alone in `word` (inside `wordArea`), fits best in `line`
// (inside `lineArea`): the word's ink is slid along the line's rows and the place where the grey
// levels differ least wins. Both pictures must share their rows and background (two paintings of
// one control). A font that places glyphs at fractions of a pixel paints a word a little
// differently at another place; that moves the best place by a column at most, while another
// word differs everywhere. No ink in the word: no match.
inline std::optional<InkMatch> FindInk(const QImage& line, const QRect& lineArea, const QImage& word,
                                       const QRect& wordArea, const QColor& background) {
    const QRect wordBox = wordArea.intersected(word.rect());
    QRect ink;
    for (int y = wordBox.top(); y <= wordBox.bottom(); ++y)
        for (int x = wordBox.left(); x <= wordBox.right(); ++x)
            if (word.pixelColor(x, y) != background) ink |= QRect(x, y, 1, 1);
    const QRect room = lineArea.intersected(line.rect());
    if (ink.isEmpty() || ink.top() < room.top() || ink.bottom() > room.bottom() || ink.width() > room.width())
        return std::nullopt;
    const auto grey = [](const QImage& picture, int x, int y) { return qGray(picture.pixel(x, y)); };
    const int paper = qGray(background.rgb());
    double mass = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) mass += std::abs(grey(word, x, y) - paper);
    InkMatch best;
    double bestError = std::numeric_limits<double>::max();
    for (int left = room.left(); left + ink.width() - 1 <= room.right(); ++left) {
        const int shift = left - ink.left();
        double error = 0;
        for (int y = ink.top(); y <= ink.bottom() && error < bestError; ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                error += std::abs(grey(line, x + shift, y) - grey(word, x, y));
        if (error < bestError) {
            bestError = error;
            best.shift = shift;
        }
    }
    best.columns = {ink.left() + best.shift, ink.right() + best.shift};
    best.error = mass > 0 ? bestError / mass : 0;
    return best;
}
