/*
 * Makes plain labels, and keeps Ctrl+C and Ctrl+V with the focused text field through one event
 * filter on the application. Qt sends ShortcutOverride before it tries a key as a shortcut; once
 * that is accepted, the key arrives as an ordinary key press.
 */
#include "NSTextFieldExpansion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "UnflippedFrame.h"

QLabel* NSTextFieldExpansion::CreateLabel(const NSRect& frame, QWidget* parent) {
    auto* label = new QLabel(parent);  // owned by the parent
    label->setAutoFillBackground(false);
    label->setFrameShape(QFrame::NoFrame);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (parent) {
        UnflippedFrame::SetFrame(label, frame);
    } else {
        label->resize(int(frame.width), int(frame.height));
    }
    return label;
}

void NSTextFieldExpansion::InstallCopyPasteKeys() {
    static NSTextFieldExpansion* keys = nullptr;
    // A call made before the application object exists leaves the pointer null, so a later call
    // can still install the filter.
    if (keys || !qApp) return;
    keys = new NSTextFieldExpansion(qApp);  // lives as long as the application
    qApp->installEventFilter(keys);
}

bool NSTextFieldExpansion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked out; Ctrl+Shift+C still fails the comparison and passes through.
    const bool exactlyCtrl = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (!exactlyCtrl || (key->key() != Qt::Key_C && key->key() != Qt::Key_V)) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool textField = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                           qobject_cast<QPlainTextEdit*>(focus);
    // An application filter sees events for other objects too, such as the window; only the one
    // sent to the focused field is answered.
    if (!textField || watched != focus) return false;
    // Accepting the override hands the key to the field, which copies or pastes itself.
    event->accept();
    return true;
}
