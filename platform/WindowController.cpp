/*
 * Builds the window on the first request and reuses it afterwards; closing keeps the pointer, so
 * it still counts as loaded.
 */
#include "WindowController.h"

WindowController::WindowController(QObject* parent) : QObject(parent) {}

WindowController::~WindowController() = default;

std::unique_ptr<QWidget> WindowController::loadWindow() { return std::make_unique<QWidget>(); }

QWidget* WindowController::window() {
    if (!m_window && !m_loading) {
        m_loading = true;  // a windowDidLoad that asks for window() gets the one being built
        m_window = loadWindow();
        // When loadWindow gives null this step is skipped, and the next call to window() tries
        // again.
        if (m_window) windowDidLoad();
        m_loading = false;
    }
    return m_window.get();
}

void WindowController::showWindow() {
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void WindowController::close() {
    if (m_window) m_window->close();
}
