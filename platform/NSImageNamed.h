// NSImageNamed: a bundle image by name, as <root>/images/<name>.png (the @2x file on screens with
// a device pixel ratio above 1, when present). A missing image gives a null pixmap. Images are
// kept once loaded, per resource root. Main thread only (pixmaps).
#pragma once

#include <QPixmap>
#include <QString>

QPixmap NSImageNamed(const QString& name);
