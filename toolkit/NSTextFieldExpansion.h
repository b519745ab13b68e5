// NSTextFieldExpansion: labels made in code (no background, no border, not editable) and the
// copy and paste keys for every text field: with exactly Ctrl held, C and V in a focused text
// field or text view go to that field even when a window shortcut would claim them. Install the
// keys once on the application. Main thread only.
#pragma once

#include <QLabel>
#include <QObject>

#include "NSRect.h"

class NSTextFieldExpansion : public QObject {
    Q_OBJECT
public:
    // A label with the unflipped frame in the parent (or that size alone without a parent).
    static QLabel* CreateLabel(const NSRect& frame, QWidget* parent);
    // Routes Ctrl+C and Ctrl+V to the focused text field for the whole application.
    static void InstallCopyPasteKeys();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
