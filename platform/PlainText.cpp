#include "PlainText.h"

namespace PlainText {

QLabel* Label(QWidget* parent) {
    auto* label = new QLabel(parent);
    Keep(label);
    return label;
}

void Keep(QLabel* label) {
    if (label) label->setTextFormat(Qt::PlainText);
}

QString ToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;  // the tooltip shows it as plain text
    // Each line break as a break of its own: a line break right after the paragraph's start
    // would be dropped.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

QString ButtonTitle(const QString& text) { return QString(text).replace(u'&', QStringLiteral("&&")); }

}  // namespace PlainText
