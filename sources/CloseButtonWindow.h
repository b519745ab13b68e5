// CloseButtonWindow: a top-level window whose title bar close button can be answered by its
// controller: OnCloseButton runs for a close that came from the window system and says whether
// the window may close. Closes from code always close. Owned by its window controller; main
// thread only.
#pragma once

#include <QWidget>
#include <functional>

class CloseButtonWindow : public QWidget {
    Q_OBJECT
public:
    explicit CloseButtonWindow(QWidget* parent = nullptr);
    std::function<bool()> OnCloseButton;

protected:
    void closeEvent(QCloseEvent* event) override;
};
