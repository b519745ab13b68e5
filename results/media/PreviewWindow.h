// PreviewWindow: what the preview windows share: a frameless window with only its close button,
// its title (a name or a time of the backup, shown as PlainText shows such text) centred in the
// title strip, and a content area below the strip that the preview fills. The content size can
// change per item (the window stays centred on its screen). Owned by its preview controller; main
// thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "ShellWindowController.h"

class PreviewWindow : public ShellWindowController {
    Q_OBJECT
public:
    QString Title() const;
    void SetTitle(const QString& title);
    QWidget* Content() { return (window(), m_content.data()); }
    // The window's size for a content area of `size`, centred on its screen.
    void SetContentSize(QSize size);
    QSize ContentSize();

protected:
    PreviewWindow(const char* className, QSize contentSize, QObject* parent = nullptr);
    void windowDidLoad() override;
    // The content area was laid out anew (the window's size changed).
    virtual void ContentResized() {}

private:
    void Place();

    QPointer<QLabel> m_title;
    QPointer<QWidget> m_content;
};
