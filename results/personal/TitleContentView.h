// TitleContentView<Columns>: a record list view with the title-and-text detail pane beside its
// table (calendar, reminders, notes): the pane shows the Title and Content of the record last
// clicked or reached with the arrow keys, and hides when the filter or the search changes what
// is shown. Left to right the pane stands at the right; right to left at the left, the table
// then ending `rightToLeftEndGap` before the view's right edge. Main thread only.
#pragma once

#include <QPointer>

#include "PlainText.h"
#include "RecordListView.h"
#include "TitleContentPane.h"

template <class Columns>
class TitleContentView : public RecordListView<Columns> {
public:
    TitleContentView(qint64 kind, NSRecoryTableView::Rules rules, int rightToLeftEndGap, QObject* parent)
        : RecordListView<Columns>(kind, rules, parent), m_rightToLeftEndGap(rightToLeftEndGap) {}

    // The detail pane (for tests and tools); null before the view is loaded.
    TitleContentPane* InfoView() const { return m_InfoView; }

protected:
    void viewDidLoad() override {
        RecordListView<Columns>::viewDidLoad();
        m_InfoView = new TitleContentPane(this->RecoryView());
    }
    void ShowDetail(int row) override {
        if (!m_InfoView) return;
        if (row < 0) {
            m_InfoView->hide();
            return;
        }
        const auto& record = *this->Records()->RecordAt(row);
        m_InfoView->ShowInfo(PlainText::ShownUtf8(record.Title), PlainText::ShownUtf8(record.Content));
    }
    void UpdateTexts() override {
        if (m_InfoView) m_InfoView->UpdateTexts(QStringLiteral("TitleCell"), QStringLiteral("ContentCell"));
    }
    void RefreshUI() override {
        if (m_InfoView)
            m_InfoView->PlaceBeside(this->Table(), this->ResultsBox(), NSRecoryTableView::RightToLeft(),
                                    m_rightToLeftEndGap);
    }

private:
    QPointer<TitleContentPane> m_InfoView;
    int m_rightToLeftEndGap;
};
