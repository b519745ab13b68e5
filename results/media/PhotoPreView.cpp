#include "PhotoPreView.h"

#include "BackupFileDevice.h"
#include "NSLanguage.h"
#include "PictureDecoder.h"
#include "PictureJobs.h"

void PhotoPreView::windowDidLoad() {
    PreviewWindow::windowDidLoad();
    m_photo = new QLabel(Content());
    m_photo->setAlignment(Qt::AlignCenter);
    m_text = new QLabel(Content());
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("color: rgb(140, 140, 140);"));
    m_photo->hide();
    m_text->hide();
    ContentResized();
}

void PhotoPreView::ContentResized() {
    if (!m_photo) return;
    m_photo->setGeometry(Content()->rect());
    m_text->setGeometry(Content()->rect());
    ShowScaled();
}

void PhotoPreView::Withdraw() {
    ++m_request;
    if (m_decoding) m_decoding->cancel();
    m_decoding.reset();
}

void PhotoPreView::ShowPhotoFilePreview(const BackupFilePath& file) {
    window();
    Withdraw();
    if (!BackupFileDevice::Open(file)) return ShowPicture({});
    m_text->hide();
    m_photo->hide();
    m_image = {};
    m_photo->clear();
    const quint64 request = m_request;
    m_decoding = PictureJobs::Run(
        this, [file] { return PictureDecoder::Read(file); },
        [this, request](const QImage& image) {
            if (request != m_request) return;  // another picture was asked for since
            m_decoding.reset();
            ShowPicture(image);
        });
    UpdateWindowsBt();
}

void PhotoPreView::ShowPhotoPreview(const QImage& image) {
    window();
    Withdraw();
    ShowPicture(image);
}

void PhotoPreView::ShowPicture(const QImage& image) {
    m_text->hide();
    m_photo->hide();
    m_image = image;
    if (image.isNull()) {
        m_text->setText(Localized(QStringLiteral("NotResources")));
        m_text->show();
    } else {
        SetTitle(QStringLiteral("%1 (%2x%3)").arg(Title()).arg(image.width()).arg(image.height()));
        ShowScaled();
        m_photo->show();
    }
    UpdateWindowsBt();
}

void PhotoPreView::ShowScaled() {
    if (m_image.isNull()) {
        m_photo->clear();
        return;
    }
    const QSize room = m_photo->size().boundedTo(m_image.size());
    const qreal ratio = m_photo->devicePixelRatioF();
    QImage shown = m_image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    m_photo->setPixmap(QPixmap::fromImage(shown));
}
