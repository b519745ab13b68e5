#include "Alert.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "PlainText.h"

namespace {
Qt::LayoutDirection g_direction = Qt::LeftToRight;

// The widest a line of a whole value may be: with the icon and the margins the box stays within
// the width a message box takes before it starts breaking words anywhere.
constexpr int kWholeValueWidth = 420;

// Where a value wider than `room` breaks: after the last "/" that leaves a first piece within
// `room`, so a path breaks between its folders; else (no such "/", or the name after it is
// wider than a line itself) after as many whole characters as fit, at least one.
qsizetype BreakAt(const QString& value, const QFontMetrics& metrics, int room) {
    qsizetype fits = 0, afterSlash = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, value);
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        if (fits > 0 && metrics.horizontalAdvance(value.left(at)) > room) break;
        fits = at;
        if (value[at - 1] == u'/') afterSlash = at;
    }
    if (afterSlash == 0) return fits;
    const qsizetype nameEnd = value.indexOf(u'/', afterSlash);
    const QString name = value.mid(afterSlash, nameEnd < 0 ? -1 : nameEnd + 1 - afterSlash);
    return metrics.horizontalAdvance(name) <= kWholeValueWidth ? afterSlash : fits;
}

// A value in the pieces it shows on: the first within `firstRoom` (what its line leaves), every
// further one within a whole line.
QStringList ValuePieces(QString value, const QFontMetrics& metrics, int firstRoom) {
    QStringList pieces;
    for (int room = firstRoom; metrics.horizontalAdvance(value) > room; room = kWholeValueWidth) {
        const qsizetype at = BreakAt(value, metrics, room);
        pieces << value.left(at);
        value.remove(0, at);
    }
    pieces << value;
    return pieces;
}

// A value as it shows: whole, wrapped over as many lines as it needs, each piece kept left to
// right inside any paragraph direction (isolated: a path's leading "/" stays at its start in
// Arabic).
QString WholeValueHtml(const QString& value, const QFontMetrics& metrics, int firstRoom) {
    QStringList lines;
    for (const QString& piece : ValuePieces(value, metrics, firstRoom))
        lines << QChar(0x2066) + piece.toHtmlEscaped() + QChar(0x2069);
    return lines.join(QStringLiteral("<br>"));
}

// The informative text as rich text: one paragraph per line; a line holding a whole value is
// wrapped only where the value breaks, its first piece taking what the rest of the line leaves.
QString InformativeHtml(const QString& text, const QStringList& values, const QFontMetrics& metrics) {
    QString html;
    for (const QString& line : text.split(u'\n')) {
        QString rest = line, body;
        bool whole = false;
        while (!rest.isEmpty()) {
            // The first value in the rest of the line; of values that start there, the longest (a
            // file's path starts with its folder's).
            qsizetype at = -1;
            QString found;
            for (const QString& v : values) {
                const qsizetype i = v.isEmpty() ? -1 : rest.indexOf(v);
                if (i >= 0 && (at < 0 || i < at || (i == at && v.size() > found.size()))) at = i, found = v;
            }
            if (at < 0) {
                body += rest.toHtmlEscaped();
                break;
            }
            const QString before = rest.left(at);
            const int room = std::max(kWholeValueWidth / 4, kWholeValueWidth - metrics.horizontalAdvance(line) +
                                                                metrics.horizontalAdvance(found));
            body += before.toHtmlEscaped() + WholeValueHtml(found, metrics, room);
            rest = rest.mid(at + found.size());
            whole = true;
        }
        html += whole ? QStringLiteral("<p style=\"margin:0; white-space:pre\">") : QStringLiteral("<p style=\"margin:0\">");
        html += body.isEmpty() ? QStringLiteral("&nbsp;") : body;
        html += QStringLiteral("</p>");
    }
    return html;
}
}  // namespace

Alert::Alert() = default;

Alert::~Alert() {
    if (m_box) m_box->disconnect(this);
    delete m_box.data();  // nothing left to do when its window already took it down
}

void Alert::addButtonWithTitle(const QString& title) { m_titles.push_back(title); }
void Alert::setMessageText(const QString& text) { m_message = text; }
void Alert::setInformativeText(const QString& text) { m_informative = text; }
void Alert::setAlertStyle(Style style) { m_style = style; }
void Alert::setWholeValues(const QStringList& values) { m_wholeValues = values; }
void Alert::SetLayoutDirection(Qt::LayoutDirection direction) { g_direction = direction; }
QStringList Alert::buttonTitles() const { return m_titles; }

void Alert::Build(QWidget* parent) {
    delete m_box.data();
    m_box = new QMessageBox(parent);
    m_box->setLayoutDirection(g_direction);
    switch (m_style) {
        case Style::Informational: m_box->setIcon(QMessageBox::Information); break;
        case Style::Critical: m_box->setIcon(QMessageBox::Critical); break;
        case Style::Warning: m_box->setIcon(QMessageBox::Warning); break;
    }
    // Plain text, both lines: a message may quote a name or a path of a backup.
    m_box->setTextFormat(Qt::PlainText);
    m_box->setText(PlainText::Shown(m_message));
    m_box->setInformativeText(PlainText::Shown(m_informative));
    PlainText::Keep(InformativeLabel());
    if (!m_wholeValues.isEmpty()) ShowWholeValues();
    QStringList titles = m_titles;
    if (titles.isEmpty()) titles.push_back(QMessageBox::tr("OK"));  // an alert always has a button
    m_buttons.clear();
    for (int i = 0; i < titles.size(); ++i) {
        // Every button takes the same role so the box keeps the order in which they were added.
        QPushButton* b = m_box->addButton(titles[i], QMessageBox::ActionRole);
        m_buttons.push_back(b);
    }
    m_box->setDefaultButton(qobject_cast<QPushButton*>(m_buttons.front().data()));
    // Escape answers the last button (the cancelling one when there are two or more).
    m_box->setEscapeButton(m_buttons.back().data());
}

QLabel* Alert::InformativeLabel() const {
    return m_box ? m_box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")) : nullptr;
}

void Alert::ShowWholeValues() {
    QLabel* label = InformativeLabel();
    if (!label) return;  // no informative text
    // Rich text built from the text and values escaped (InformativeHtml).
    label->setTextFormat(Qt::RichText);
    label->setText(InformativeHtml(PlainText::Shown(m_informative), m_wholeValues, label->fontMetrics()));
}

int Alert::Result() const {
    QAbstractButton* clicked = m_box ? m_box->clickedButton() : nullptr;
    int index = m_buttons.indexOf(clicked);
    if (index < 0) index = int(m_buttons.size()) - 1;  // closed without a button: as Escape
    return kAlertFirstButtonReturn + index;
}

int Alert::runModal() {
    Build(nullptr);
    m_box->exec();
    const int result = Result();
    delete m_box.data();
    return result;
}

void Alert::beginSheetModalForWindow(std::unique_ptr<Alert> alert, QWidget* window,
                                     std::function<void(int)> completionHandler) {
    Alert* self = alert.release();  // owned by the sheet until it has finished
    self->Build(window);
    self->m_box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // A window closed under the sheet takes the box with it; the alert then goes too.
    QObject::connect(self->m_box.data(), &QObject::destroyed, self, &QObject::deleteLater);
    QObject::connect(self->m_box.data(), &QMessageBox::finished, self,
                     [self, handler = std::move(completionHandler)](int) {
                         const int result = self->Result();
                         self->deleteLater();
                         if (handler) handler(result);
                     });
    self->m_box->open();
}
