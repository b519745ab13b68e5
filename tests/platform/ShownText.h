// What a person sees of a text Qt shows: a label's or a tooltip's characters (its text, or what its
// text reads as when Qt takes it as rich text), the tooltip shown now, and a button's title
// without the marks of its shortcut key. For the interface tests of every layer; main thread only.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>

// The characters Qt shows of `text` in a widget that takes it as `format` (a tooltip: AutoText).
inline QString ShownCharacters(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    if (format == Qt::PlainText || (format != Qt::RichText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString ShownLabelText(const QLabel* label) {
    return label ? ShownCharacters(label->text(), label->textFormat()) : QString();
}

// The label of the tooltip shown now; null when none is shown.
inline QLabel* ShownToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            return qobject_cast<QLabel*>(widget);
    return nullptr;
}

// Hides the tooltip shown at once (QToolTip hides it only after a while).
inline void HideToolTip() {
    if (QLabel* tip = ShownToolTip()) tip->hide();
}

// The characters a button shows of its title: "&&" as "&", and no other "&" (it marks the
// shortcut key).
inline QString ShownButtonTitle(const QAbstractButton* button) {
    const QString title = button->text();
    QString shown;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] != u'&') shown += title[i];
        else if (i + 1 < title.size() && title[i + 1] == u'&') shown += title[++i];
    }
    return shown;
}
