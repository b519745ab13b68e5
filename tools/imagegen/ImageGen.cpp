// ImageGen: renders one of the program's SVG images into <out>.png (its own size) and
// <out>@2x.png (twice that), transparent background. Build-time tool: ImageGen <in.svg> <out>.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
// The SVG is rendered anew to fill each canvas, so a 24x24 image at scale 2 is drawn at 48x48 in
// full detail, not enlarged from the small one.
bool Render(QSvgRenderer& svg, int scale, const QString& path) {
    const QSize size = svg.defaultSize() * scale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    // Painting has to be finished before the image is read for saving.
    painter.end();
    return image.save(path, "PNG");
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <in.svg> <out-without-extension>\n", argv[0]);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer svg(in);
    // An empty default size would give a null image, which cannot be painted on.
    if (!svg.isValid() || svg.defaultSize().isEmpty()) {
        std::fprintf(stderr, "%s: not a drawable SVG\n", argv[1]);
        return 1;
    }
    // The result is not checked here: if the folder cannot be made, the saving below fails and
    // reports it.
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!Render(svg, 1, out + ".png") || !Render(svg, 2, out + "@2x.png")) {
        std::fprintf(stderr, "%s: cannot write the PNG files\n", argv[2]);
        return 1;
    }
    return 0;
}
