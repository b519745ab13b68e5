// TitleContentPane: the detail pane of the calendar, reminders and notes views: a caption and
// the record's title, a caption and its text (notes, description), shown as plain text, the
// long text scrollable and selectable. It keeps its size and stands beside the table: at the
// right with the table filling the rest (left to right), at the left for right-to-left
// languages, its texts aligned to the reading side. Owned by the view's results box; main
// thread only.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class TitleContentPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;
    static constexpr int kHeight = 400;
    static constexpr int kGap = 10;  // between the pane, the table and the view's edge

    explicit TitleContentPane(QWidget* parent);

    // Shows the two texts; Hide() (QWidget) hides the pane.
    void ShowInfo(const QString& title, const QString& content);
    // The captions' texts (localised keys) and the colours of the appearance in use.
    void UpdateTexts(const QString& titleKey, const QString& contentKey);
    // Places the pane and the table inside `box`. Right to left, the pane stands `kGap` from the
    // left edge and the table starts `kGap` right of it, ending `rightToLeftEndGap` before the
    // right edge.
    void PlaceBeside(QWidget* table, const QRect& box, bool rightToLeft, int rightToLeftEndGap);

    QLabel* ShowInfoTitle() const { return m_ShowInfoTitle; }
    QLabel* ShowInfoContent() const { return m_ShowInfoContent; }
    QPlainTextEdit* Title() const { return m_Title; }
    QPlainTextEdit* Content() const { return m_Content; }

private:
    // The title's height for its text; the text's caption and box follow below it.
    void FitTitle();

    QPointer<QLabel> m_ShowInfoTitle, m_ShowInfoContent;
    QPointer<QPlainTextEdit> m_Title, m_Content;
};
