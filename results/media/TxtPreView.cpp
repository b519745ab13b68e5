/*
 * Reads a bounded beginning of a backup file, decodes it and shows it in a read-only editor, with
 * a note beneath when the text was cut. The note's visibility decides how ContentResized divides
 * the height, so it is set before the layout is redone.
 */
#include "TxtPreView.h"

#include "Appearance.h"
#include "BackupFileDevice.h"
#include "NSLanguage.h"

namespace {
constexpr int kNoteHeight = 20;
}  // namespace

void TxtPreView::windowDidLoad() {
    PreviewWindow::windowDidLoad();
    m_text = new QPlainTextEdit(Content());
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_cutNote = new QLabel(Content());
    m_cutNote->setAlignment(Qt::AlignCenter);
    m_cutNote->hide();
    ContentResized();
}

void TxtPreView::ContentResized() {
    // The base class lays out once before the editor exists.
    if (!m_text) return;
    const QRect area = Content()->rect().adjusted(8, 4, -8, -8);
    // isVisibleTo also counts the note while the window itself is not yet shown.
    const int note = m_cutNote->isVisibleTo(Content()) ? kNoteHeight : 0;
    m_text->setGeometry(area.adjusted(0, 0, 0, -note));
    // QRect::bottom() is the last row inside, hence the + 1: in 600 by 440 the area ends at row
    // 431, so the note starts at 412, right below the editor.
    m_cutNote->setGeometry(area.left(), area.bottom() + 1 - note, area.width(), note);
}

TxtPreView::Text TxtPreView::ReadText(const BackupFilePath& file) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    // The extra byte is what lets Decode tell a longer file from one of exactly kMaxBytes.
    return TextBeginning::Decode(device->read(kMaxBytes + 1), kMaxBytes);
}

void TxtPreView::ShowTxtPreview(const BackupFilePath& file) {
    window();
    const Text shown = ReadText(file);
    m_text->setPlainText(shown.text);
    m_cutNote->setText(Localized(QStringLiteral("TextPreviewCut")));
    // A quieter grey than the text, still 4.5:1 on the window in either appearance.
    m_cutNote->setStyleSheet(Appearance::IsDark(m_cutNote) ? QStringLiteral("color: rgb(170, 170, 170);")
                                                           : QStringLiteral("color: rgb(100, 100, 100);"));
    m_cutNote->setVisible(shown.cut);
    ContentResized();
    UpdateWindowsBt();
}
