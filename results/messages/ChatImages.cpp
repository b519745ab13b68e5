/*
 * Pictures are looked up by path in caches shared by all callers. FileImage checks the size, then
 * the decoded pictures, then the pending and failed paths, and starts a decode if none of these
 * settles the request. Arrived files the result as decoded or failed and repaints the watching
 * widgets, whose next paint can then find the picture. Clear empties the caches but keeps the
 * watchers and the counters.
 */
#include "ChatImages.h"

#include <QCache>
#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "BackupFileDevice.h"
#include "NSImageNamed.h"
#include "PictureJobs.h"
#include "HelperPictures.h"

namespace {
constexpr int kDecodedCost = 64 * 1024 * 1024;  // bytes of decoded pictures kept

QHash<QString, QSize>& Sizes() {
    static QHash<QString, QSize> sizes;
    return sizes;
}
QCache<QString, QImage>& Decoded() {
    // The cache owns its images and drops the least recently used ones beyond the limit; a dropped
    // picture is decoded again when next asked for.
    static QCache<QString, QImage> decoded(kDecodedCost);
    return decoded;
}
QHash<QString, QFuture<QImage>>& Pending() {
    static QHash<QString, QFuture<QImage>> pending;
    return pending;
}
QSet<QString>& Failed() {
    static QSet<QString> failed;
    return failed;
}
std::vector<QPointer<QWidget>>& Watchers() {
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}
// What the decodes are tied to: gone with the application, and replaced by Clear, which so drops
// every decode of the results before.
QPointer<QObject>& DecodeOwner() {
    static QPointer<QObject> context;
    return context;
}
QObject* DecodeContext() {
    // The QPointer turns null when Clear deletes the object, so the next decode gets a new
    // context.
    if (!DecodeOwner()) DecodeOwner() = new QObject(QCoreApplication::instance());
    return DecodeOwner();
}
int g_headerReads = 0;
int g_decodes = 0;

void Arrived(const QString& path, const QImage& image) {
    // The path leaves the pending set before the repaint, so Decoding is already false when the
    // widgets ask again.
    Pending().remove(path);
    if (image.isNull()) Failed().insert(path);
    else Decoded().insert(path, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), kDecodedCost)));
    auto& widgets = Watchers();
    // Watchers whose widget is gone are removed first, since the loop below uses each pointer
    // unchecked.
    std::erase_if(widgets, [](const QPointer<QWidget>& w) { return !w; });
    for (const QPointer<QWidget>& w : widgets) w->update();
}
}  // namespace

namespace ChatImages {

QSize FileImageSize(const BackupFilePath& file) {
    if (file.empty()) return {};
    const QString path = BackupFileDevice::PathText(file);
    auto& sizes = Sizes();
    if (auto it = sizes.constFind(path); it != sizes.constEnd()) return *it;
    const auto device = BackupFileDevice::Open(file);
    ++g_headerReads;
    const QSize size = device ? HelperPictures::Size(device->handle(), path.toStdString()) : QSize();
    // Invalid sizes are stored too, so an unreadable file is not opened again at each layout until
    // Clear.
    sizes.insert(path, size);
    return size;
}

QImage FileImage(const BackupFilePath& file) {
    if (file.empty() || !FileImageSize(file).isValid()) return {};
    const QString path = BackupFileDevice::PathText(file);
    if (const QImage* held = Decoded().object(path)) return *held;
    // A failed path is not retried before Clear; otherwise each repaint would start the same
    // decode again.
    if (Pending().contains(path) || Failed().contains(path)) return {};
    ++g_decodes;
    Pending()[path] = PictureJobs::Run(
        DecodeContext(),
        [file, path] {
            const auto device = BackupFileDevice::Open(file);
            return device ? HelperPictures::Read(device->handle(), {}, path.toStdString()) : QImage();
        },
        [path](const QImage& image) { Arrived(path, image); });
    return {};
}

bool Decoding(const BackupFilePath& file) { return !file.empty() && Pending().contains(BackupFileDevice::PathText(file)); }

QImage FileImageOr(const BackupFilePath& file, const QString& bundle) {
    const QImage image = FileImage(file);
    // FileImage has to run first because it may start the decode; Decoding then tells a picture
    // still on its way from one that isn't there.
    return image.isNull() && !Decoding(file) ? BundleImage(bundle) : image;
}

QSize FileImageSizeOr(const BackupFilePath& file, const QString& bundle) {
    const QSize size = FileImageSize(file);
    return size.isValid() ? size : BundleImageSize(bundle);
}

void UpdateOnArrival(QWidget* widget) {
    auto& widgets = Watchers();
    // A widget is listed once however often it registers, so it gets one update per arrival.
    if (std::find(widgets.begin(), widgets.end(), widget) == widgets.end()) widgets.emplace_back(widget);
}

QImage BundleImage(const QString& name) { return NSImageNamed(name).toImage(); }

QSize BundleImageSize(const QString& name) {
    const QPixmap image = NSImageNamed(name);
    return image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
}

void Clear() {
    Sizes().clear();
    Decoded().clear();
    for (QFuture<QImage>& decode : Pending()) decode.cancel();  // not begun: never begins
    Pending().clear();
    Failed().clear();
    delete DecodeOwner();  // the decodes under way deliver nothing now
}

int HeaderReads() { return g_headerReads; }
int Decodes() { return g_decodes; }

}  // namespace ChatImages
