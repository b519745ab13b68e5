// PlainText: the one rule by which text from outside the program (a backup's or a phone's: names,
// messages, the device's values) reaches a widget: as the characters it holds, never read as
// markup. Qt reads the text of a label, a tooltip or a message box as rich text when
// Qt::mightBeRichText guesses so, and rich text loads the files its tags name; these helpers
// decide instead of the guess. A button's title is no markup, but an "&" in it makes a shortcut
// key. Labels are owned by their parent; main thread only (the texts are pure functions).
#pragma once

#include <QLabel>
#include <QString>

namespace PlainText {
// A label that shows its text as plain text; owned by `parent`.
QLabel* Label(QWidget* parent = nullptr);
// `label` shows its text as plain text from now on.
void Keep(QLabel* label);
// The tooltip text (QWidget::setToolTip, Qt::ToolTipRole, QToolTip::showText) that shows the
// characters of `text`, its spaces and line breaks kept: the text itself when Qt shows it as plain
// text anyway, else the text escaped in a paragraph of rich text.
QString ToolTip(const QString& text);
// The title of a button (a check box, a push button) that shows the characters of `text`: Qt takes
// an "&" in a button's title as the mark of its shortcut key, and "&&" as an "&".
QString ButtonTitle(const QString& text);
}  // namespace PlainText
