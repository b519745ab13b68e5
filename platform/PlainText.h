// PlainText: the one rule by which text from outside the program (a backup's or a phone's: names,
// messages, the device's values) reaches a widget: as the characters it holds, never read as
// markup, and no longer than a widget can lay out at once (Shown). Qt reads the text of a label, a
// tooltip or a message box as rich text when Qt::mightBeRichText guesses so, and rich text loads
// the files its tags name; these helpers decide instead of the guess. A button's title is no
// markup, but an "&" in it makes a shortcut key. Labels are owned by their parent; main thread
// only (the texts are pure functions, any thread).
#pragma once

#include <QLabel>
#include <QString>
#include <QStringView>
#include <string_view>

namespace PlainText {
// The most UTF-16 units a widget, a model role or a painter is given of one outside text, the
// mark that it goes on included: a label, a delegate and a painter shape every character of their
// text each time they measure or paint it, and a list's row can be no taller than 32,767 pixels
// (a chat row of this many units of prose is about 18,000).
inline constexpr qsizetype kShownLength = 32 * 1024;

// `text` as widgets show it: the text itself when it holds at most kShownLength units; else its
// beginning, cut between two graphemes (never inside a surrogate pair, nor between a letter and
// its marks), followed by "…" and a mark of the direction the kept text ends in, so that the "…"
// stands at its end in either reading direction. Saves and exports take the whole text instead.
QString Shown(QStringView text);
// Shown of UTF-8 bytes (a record's text), decoding only the beginning it keeps; `missing` when
// there are no bytes.
QString ShownUtf8(std::string_view utf8, const QString& missing = {});

// A label that shows its text as plain text; owned by `parent`.
QLabel* Label(QWidget* parent = nullptr);
// `label` shows its text as plain text from now on.
void Keep(QLabel* label);
// The tooltip text (QWidget::setToolTip, Qt::ToolTipRole, QToolTip::showText) that shows the
// characters of Shown(text), its spaces and line breaks kept: that text itself when Qt shows it as
// plain text anyway, else escaped in a paragraph of rich text.
QString ToolTip(const QString& text);
// The title of a button (a check box, a push button) that shows the characters of Shown(text): Qt
// takes an "&" in a button's title as the mark of its shortcut key, and "&&" as an "&".
QString ButtonTitle(const QString& text);
}  // namespace PlainText
