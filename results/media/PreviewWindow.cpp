/*
 * Creates the title label and content area once the shell loads, then positions both on load, on
 * each shell resize and on each content-size change. All layout goes through Place, which calls
 * the ContentResized hook last, so subclasses fit their own widgets to an area that already has
 * its new size.
 */
#include "PreviewWindow.h"

#include <QScreen>

#include "Appearance.h"
#include "PlainText.h"

PreviewWindow::PreviewWindow(const char* className, QSize contentSize, QObject* parent)
    : ShellWindowController(className, contentSize + QSize(0, ShellWindow::kTitleBarHeight), parent) {}

void PreviewWindow::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* shell = Window();
    shell->KeepOnlyCloseButton();
    m_title = PlainText::Label(shell);
    m_title->setAlignment(Qt::AlignCenter);
    // Lets mouse events over the title reach the shell beneath it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_title->font();
    font.setPixelSize(13);
    m_title->setFont(font);
    m_content = new QWidget(shell);
    connect(shell, &ShellWindow::Resized, this, &PreviewWindow::Place);
    // This first layout calls a subclass's ContentResized before its own windowDidLoad has made
    // its widgets, so overrides must tolerate null ones.
    Place();
}

void PreviewWindow::Place() {
    ShellWindow* shell = Window();
    const int bar = ShellWindow::kTitleBarHeight;
    // Equal 80-pixel margins keep the text centred on the window: a width of 600 gives a label 440
    // wide, and below 160 it is 0, not negative.
    m_title->setGeometry(80, 0, std::max(0, shell->width() - 160), bar);
    m_title->setStyleSheet(Appearance::IsDark(shell) ? QStringLiteral("color: white;") : QStringLiteral("color: black;"));
    m_content->setGeometry(0, bar, shell->width(), std::max(0, shell->height() - bar));
    ContentResized();
    shell->UpdateWindowsBt();
}

QString PreviewWindow::Title() const { return m_title ? m_title->text() : QString(); }

void PreviewWindow::SetTitle(const QString& title) {
    window();
    const QString shown = PlainText::Shown(title);  // a name or a time of the backup
    Window()->setWindowTitle(shown);
    m_title->setText(shown);
}

void PreviewWindow::SetContentSize(QSize size) {
    ShellWindow* shell = Window();
    const QSize whole = size + QSize(0, ShellWindow::kTitleBarHeight);
    shell->setFixedSize(whole);
    if (QScreen* screen = shell->screen()) {
        QRect r(QPoint(), whole);
        r.moveCenter(screen->availableGeometry().center());
        shell->move(r.topLeft());
    }
    // Laid out directly, so the content has its new size on return without relying on a resize
    // signal.
    Place();
}

QSize PreviewWindow::ContentSize() { return Content()->size(); }
