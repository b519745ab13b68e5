/*
 * Asks the controller's callback before a close from the window system; with no callback set, the
 * close proceeds.
 */
#include "CloseButtonWindow.h"

#include <QCloseEvent>

CloseButtonWindow::CloseButtonWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void CloseButtonWindow::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && OnCloseButton && !OnCloseButton()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
