/*
 * Shows one picture at a time: ShowPhotoFilePreview empties the window and requests the decoding,
 * ShowPicture takes the result, and ShowScaled draws it. m_image keeps the decoded picture, so a
 * resize scales from it and not from the pixmap on display.
 */
#include "PhotoPreView.h"

#include "BackupFileDevice.h"
#include "NSLanguage.h"
#include "PictureDecoder.h"

#include <memory>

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
    // Until windowDidLoad has made the labels there is nothing to place.
    if (!m_photo) return;
    m_photo->setGeometry(Content()->rect());
    m_text->setGeometry(Content()->rect());
    ShowScaled();
}

void PhotoPreView::ShowPhotoFilePreview(const BackupFilePath& file) {
    window();
    // Comes first, so that an earlier picture still on its way cannot replace what is shown next,
    // "NotResources" included.
    m_decoding.Withdraw();
    if (!BackupFileDevice::Open(file)) return ShowPicture({}, {});
    m_text->hide();
    m_photo->hide();
    m_image = {};
    m_photo->clear();
    // Decoded at no more than the room the window gives it; the title tells the picture's own size.
    const QSize room = m_photo->size() * m_photo->devicePixelRatioF();
    // Shared by both lambdas, which run after this method has returned: the decoding fills it, the
    // delivery reads it.
    auto shown = std::make_shared<QSize>();
    m_decoding.Request(
        this, [file, room, shown] { return PictureDecoder::Fitted(file, room, shown.get()); },
        [this, shown](const QImage& image) { ShowPicture(image, *shown); });
    UpdateWindowsBt();
}

void PhotoPreView::ShowPicture(const QImage& image, QSize shown) {
    m_text->hide();
    m_photo->hide();
    m_image = image;
    if (image.isNull()) {
        m_text->setText(Localized(QStringLiteral("NotResources")));
        m_text->show();
    } else {
        // Adds to whatever the title holds, so the caller must set it afresh for each picture.
        SetTitle(QStringLiteral("%1 (%2x%3)").arg(Title()).arg(shown.width()).arg(shown.height()));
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
    // Bounding by the image's size prevents enlarging: a 100x50 image at ratio 2 becomes 200x100
    // pixels, which still cover 100x50 points.
    const QSize room = m_photo->size().boundedTo(m_image.size());
    const qreal ratio = m_photo->devicePixelRatioF();
    QImage shown = m_image.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(ratio);
    m_photo->setPixmap(QPixmap::fromImage(shown));
}
