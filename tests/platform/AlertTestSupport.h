// Reading and answering the alerts a window shows, for the interface tests of every layer.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <vector>

#include "ShownText.h"

// The informative text as plain lines, with the marks that keep a value's direction.
inline QString InformativeTextWithMarks(const QMessageBox* box) {
    return ShownLabelText(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")));
}

// The informative text as a reader sees it: rich text as plain lines, without the marks that
// keep a value's direction.
inline QString ShownInformativeText(const QMessageBox* box) {
    return InformativeTextWithMarks(box).remove(QChar(0x2066)).remove(QChar(0x2069));
}

// Empty when the informative label shows its lines as they stand: each within the label's width
// (nothing runs past its edge) and none wrapped further (as many lines high as it shows); else
// what is wrong.
inline QString InformativeLinesMisfit(const QMessageBox* box) {
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label) return QStringLiteral("no informative label");
    const qsizetype lines = ShownInformativeText(box).count(u'\n') + 1;
    const QMargins margins = label->contentsMargins();
    const int textHeight = label->heightForWidth(label->width()) - margins.top() - margins.bottom();
    if (textHeight >= (lines + 1) * label->fontMetrics().lineSpacing())
        return QStringLiteral("%1 px high for %2 lines").arg(textHeight).arg(lines);
    if (label->minimumSizeHint().width() > label->width())
        return QStringLiteral("a line of %1 px in a label of %2 px").arg(label->minimumSizeHint().width()).arg(label->width());
    return {};
}

// How many of `lines`, from `first` on, show `path`: its pieces in order, whole, nothing left out
// or shortened (0 when they do not).
inline qsizetype LinesOfPath(const QStringList& lines, qsizetype first, const QString& path) {
    QString shown;
    for (qsizetype i = first; i < lines.size() && !lines[i].isEmpty() && path.startsWith(shown + lines[i]); ++i) {
        shown += lines[i];
        if (shown == path) return i - first + 1;
    }
    return 0;
}

// An informative text of a sentence on its own line, then the path, whole, on the lines after it.
inline bool ShowsSentenceAndPath(const QMessageBox* box, const QString& sentence, const QString& path) {
    const QStringList lines = ShownInformativeText(box).split(u'\n');
    const bool shown = lines.size() >= 2 && lines[0] == sentence && LinesOfPath(lines, 1, path) == lines.size() - 1;
    if (!shown) qWarning("alert text: %s", qPrintable(lines.join(u'|')));
    return shown;
}

// The alert boxes shown right now (sheets and modal alerts).
inline std::vector<QMessageBox*> ShownAlerts() {
    std::vector<QMessageBox*> shown;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown.push_back(box);
    return shown;
}

// Informative text of the one alert shown (empty when there is none), then closes it with its
// last button.
inline QString TakeShownAlert() {
    const auto shown = ShownAlerts();
    if (shown.size() != 1) return shown.empty() ? QString() : QStringLiteral("<several alerts>");
    QMessageBox* box = shown.front();
    const QString text = box->informativeText().isEmpty() ? box->text() : ShownInformativeText(box);
    box->buttons().back()->click();
    QCoreApplication::processEvents();
    return text;
}
