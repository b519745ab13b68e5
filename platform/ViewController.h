// ViewController: base of the program's view controllers (pages). The view is built in code on
// first use: view() calls loadView() (make the widget) and then viewDidLoad() (fill it), once.
// The view is handed to a parent widget by its user; until then the controller owns it, and it
// stays linked by QPointer afterwards. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return !m_view.isNull(); }

protected:
    virtual std::unique_ptr<QWidget> loadView();
    virtual void viewDidLoad() {}

private:
    QPointer<QWidget> m_view;
    bool m_loading = false;
};
