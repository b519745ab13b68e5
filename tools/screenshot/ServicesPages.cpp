// Screenshot pages of the web services' windows: the update check with a newer version and when
// the check could not be made, the desktop product's window, and both feedback windows with a
// message typed (the Chinese one with two pictures). No page reaches a server: the update pages
// are given their reply directly.
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

#include "NSDownloadPackageView.h"
#include "NSWindowControllerCheckUpdateApp.h"
#include "NSWindowControllerFeedback.h"
#include "NSWindowControllerNewFeedback.h"
#include "ScreenshotRegistry.h"

namespace {

NSWindowControllerCheckUpdateApp& UpdateWindow(bool received, const QByteArray& reply) {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    NSWindowControllerCheckUpdateApp::ResetShareInstance();
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    update.window();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the load's own check ends (no address)
    update.Answer(received, reply);
    return update;
}

QImage Picture(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setBrush(colour.lighter(160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 4, size.height() / 4, -size.width() / 4, -size.height() / 4));
    return image;
}

const ScreenshotPage kUpdate("services.update", {480, 250}, [] {
    return PictureOf(UpdateWindow(true, R"({"version":"1.2.0","info":"- Faster scans of large backups\n- WhatsApp attachments are saved with their chats\n- Fixes for Arabic and Hebrew layouts","download":"https://www.corvan.com"})")
                         .window());
});

const ScreenshotPage kUpdateFailed("services.update-failed", {480, 250},
                                   [] { return PictureOf(UpdateWindow(false, {}).window()); });

const ScreenshotPage kDownload("services.download", {600, 400}, [] {
    NSDownloadPackageView& product = NSDownloadPackageView::shareInstance();
    product.DownloadPackage(nullptr);
    return PictureOf(product.window());
});

const ScreenshotPage kFeedback("services.feedback", {520, 360}, [] {
    NSWindowControllerFeedback::ResetShareInstance();
    NSWindowControllerFeedback& feedback = NSWindowControllerFeedback::shareInstance();
    feedback.Show();
    feedback.Content()->setPlainText(QStringLiteral("The scan stopped at 80% with my iPhone 12 backup."));
    feedback.Contact()->setText(QStringLiteral("anna@example.com"));
    return PictureOf(feedback.window());
});

const ScreenshotPage kFeedbackChinese("services.feedback-cn", {560, 420}, [] {
    NSWindowControllerNewFeedback& feedback = NSWindowControllerNewFeedback::shareInstance();
    feedback.Show();
    feedback.SelectTypeBtEvent(1);
    feedback.ContentTextField()->setPlainText(QStringLiteral("扫描到一半时程序没有反应，请帮忙看看。"));
    feedback.setSelectImageArr({Picture(QColor(0, 141, 225), {400, 300}), Picture(QColor(230, 120, 40), {300, 400})});
    return PictureOf(feedback.window());
});

}  // namespace
