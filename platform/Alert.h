// Alert: the design's alert over QMessageBox. Buttons are added in order; the first one clicked
// returns 1000, the second 1001, the third 1002 (kAlertFirstButtonReturn + index). open() shows the
// box as a sheet of a window (window-modal) and calls the handler when it ends; runModal() blocks.
// The box belongs to its window (or to this object without one); a sheet keeps the Alert alive
// until its handler has run or the window went away. Its texts show as plain text, cut to the
// length widgets are given (PlainText): an alert may quote a name or a path of a backup.
// Main thread only.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

constexpr int kAlertFirstButtonReturn = 1000;

class Alert : public QObject {
    Q_OBJECT
public:
    enum class Style { Warning, Informational, Critical };

    Alert();
    ~Alert() override;

    void addButtonWithTitle(const QString& title);
    void setMessageText(const QString& text);
    void setInformativeText(const QString& text);
    void setAlertStyle(Style style);
    // Values of the informative text (folder and file paths) that are shown whole: each reads
    // left to right in every language and, when wider than an alert's text may be, is wrapped
    // over as many lines as it needs, between its folders where they fit on a line.
    void setWholeValues(const QStringList& values);
    QStringList buttonTitles() const;

    // Window-modal sheet over `window`; the handler receives 1000 + the clicked button's index.
    // The alert deletes itself after the handler ran, so a caller may hand over a new Alert as
    // `Alert::Sheet(...)` without keeping it.
    static void beginSheetModalForWindow(std::unique_ptr<Alert> alert, QWidget* window,
                                         std::function<void(int)> completionHandler);
    // Application-modal; returns 1000 + the clicked button's index.
    int runModal();

    // The reading direction of every alert built from now on (the language's: right to left for
    // Arabic and Hebrew, so the icon, the texts and the buttons' order mirror).
    static void SetLayoutDirection(Qt::LayoutDirection direction);

    // The box while it is shown (tests drive it).
    QMessageBox* box() const { return m_box.data(); }

private:
    void Build(QWidget* parent);
    // The box's label of the informative text; null without one.
    QLabel* InformativeLabel() const;
    void ShowWholeValues();
    int Result() const;

    QPointer<QMessageBox> m_box;
    QStringList m_titles;
    QString m_message;
    QString m_informative;
    QStringList m_wholeValues;
    Style m_style = Style::Warning;
    QList<QPointer<QAbstractButton>> m_buttons;
};
