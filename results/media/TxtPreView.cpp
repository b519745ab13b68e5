#include "TxtPreView.h"

#include <QStringDecoder>

#include "BackupFileDevice.h"

void TxtPreView::windowDidLoad() {
    PreviewWindow::windowDidLoad();
    m_text = new QPlainTextEdit(Content());
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    ContentResized();
}

void TxtPreView::ContentResized() {
    if (m_text) m_text->setGeometry(Content()->rect().adjusted(8, 4, -8, -8));
}

QString TxtPreView::ReadUtf8(const BackupFilePath& file) {
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    const QByteArray bytes = device->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

void TxtPreView::ShowTxtPreview(const BackupFilePath& file) {
    window();
    m_text->setPlainText(ReadUtf8(file));
    UpdateWindowsBt();
}
