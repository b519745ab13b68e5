#include "ViewController.h"

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    // A view never placed in a parent is still ours.
    if (m_view && !m_view->parentWidget()) delete m_view.data();
}

std::unique_ptr<QWidget> ViewController::loadView() { return std::make_unique<QWidget>(); }

QWidget* ViewController::view() {
    if (!m_view && !m_loading) {
        m_loading = true;
        std::unique_ptr<QWidget> made = loadView();
        m_view = made.release();  // owned by this controller until placed in a parent (see destructor)
        if (m_view) viewDidLoad();
        m_loading = false;
    }
    return m_view.data();
}
