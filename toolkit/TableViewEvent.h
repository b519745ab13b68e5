// TableViewEvent: a table that tells its delegate the selected row after the up or down arrow
// key moved the selection (also when it stayed on the last row). The delegate is a QObject that
// implements TableViewEventDelegate; it is not owned and is forgotten when destroyed. Main
// thread only, inside key handling.
#pragma once

#include <QPointer>
#include <QTableView>

class TableViewEventDelegate {
public:
    virtual ~TableViewEventDelegate() = default;
    virtual void SelectRowEvent(qint64 row) {}
};

class TableViewEvent : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void setEventdelegate(QObject* delegate) { m_delegate = delegate; }
    QObject* Eventdelegate() const { return m_delegate.data(); }
    // The selected row (the current one when several are), -1 without a selection.
    qint64 selectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> m_delegate;
};
