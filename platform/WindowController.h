// WindowController: base of the program's window controllers. The window is built in code on
// first use: window() calls loadWindow() (make the top-level widget) and then windowDidLoad()
// (fill it), once. The controller owns its window. Main thread only.
#pragma once

#include <QObject>
#include <QWidget>
#include <memory>

class WindowController : public QObject {
    Q_OBJECT
public:
    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    // Loads the window if needed, shows it and brings it to the front.
    void showWindow();
    void close();

protected:
    // Makes the top-level widget; the default is a plain QWidget.
    virtual std::unique_ptr<QWidget> loadWindow();
    virtual void windowDidLoad() {}

private:
    std::unique_ptr<QWidget> m_window;
    bool m_loading = false;
};
