#include "ChatImages.h"

#include <QCache>
#include <QHash>
#include <QImageReader>

#include "BackupFileDevice.h"
#include "NSImageNamed.h"

namespace {
constexpr int kDecodedCost = 64 * 1024 * 1024;  // bytes of decoded pictures kept

QHash<QString, QSize>& Sizes() {
    static QHash<QString, QSize> sizes;
    return sizes;
}
QCache<QString, QImage>& Decoded() {
    static QCache<QString, QImage> decoded(kDecodedCost);
    return decoded;
}
int g_headerReads = 0;
int g_decodes = 0;
}  // namespace

namespace ChatImages {

QSize FileImageSize(const BackupFilePath& file) {
    if (file.empty()) return {};
    const QString path = BackupFileDevice::PathText(file);
    auto& sizes = Sizes();
    if (auto it = sizes.constFind(path); it != sizes.constEnd()) return *it;
    const auto device = BackupFileDevice::Open(file);
    QImageReader reader(device.get());
    reader.setDecideFormatFromContent(true);
    ++g_headerReads;
    QSize size = device && reader.canRead() ? reader.size() : QSize();
    if (size.isValid() && reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    sizes.insert(path, size);
    return size;
}

QImage FileImage(const BackupFilePath& file) {
    if (file.empty() || !FileImageSize(file).isValid()) return {};
    const QString path = BackupFileDevice::PathText(file);
    auto& decoded = Decoded();
    if (const QImage* held = decoded.object(path)) return *held;
    const auto device = BackupFileDevice::Open(file);
    if (!device) return {};
    QImageReader reader(device.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    ++g_decodes;
    QImage image = reader.read();
    if (image.isNull()) return {};
    decoded.insert(path, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), kDecodedCost)));
    return image;
}

QImage BundleImage(const QString& name) { return NSImageNamed(name).toImage(); }

QSize BundleImageSize(const QString& name) {
    const QPixmap image = NSImageNamed(name);
    return image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
}

void Clear() {
    Sizes().clear();
    Decoded().clear();
}

int HeaderReads() { return g_headerReads; }
int Decodes() { return g_decodes; }

}  // namespace ChatImages
