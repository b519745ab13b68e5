// The shared instances are freed together, newest first, and one made by a destructor on the way
// is freed too; a window among them goes while the application object still exists.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "QtTestMain.h"
#include "SharedInstance.h"

namespace {
std::vector<std::string>& Freed() {
    static std::vector<std::string> freed;
    return freed;
}

class Late;

class Early : public SharedInstance<Early> {
    friend class SharedInstance<Early>;
    Early() = default;

public:
    ~Early() { Freed().push_back("early"); }
};

class Helper : public SharedInstance<Helper> {
    friend class SharedInstance<Helper>;
    Helper() = default;

public:
    ~Helper() { Freed().push_back("helper"); }
};

// Asks for a helper on its way out, as a window that reports its closing might.
class Late : public SharedInstance<Late> {
    friend class SharedInstance<Late>;
    Late() = default;

public:
    ~Late() {
        Helper::shareInstance();
        Freed().push_back("late");
    }
};

class Window : public SharedInstance<Window> {
    friend class SharedInstance<Window>;
    Window() = default;

public:
    QWidget widget;
    ~Window() { Freed().push_back(QApplication::instance() ? "window with application" : "window without application"); }
};
}  // namespace

class SharedInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void resetAllFreesNewestFirst() {
        Freed().clear();
        Early::shareInstance();
        Window::shareInstance().widget.show();
        Late::shareInstance();
        Early::ResetShareInstance();
        Early::shareInstance();  // made anew: now the newest
        SharedInstances::ResetAll();
        const std::vector<std::string> expected{"early", "early", "late", "helper", "window with application"};
        QCOMPARE(Freed(), expected);
        QVERIFY(!Early::HasShareInstance() && !Late::HasShareInstance() && !Helper::HasShareInstance() &&
                !Window::HasShareInstance());
    }
};

RECORY_QTEST_MAIN(SharedInstanceTest)
#include "SharedInstance_test.moc"
