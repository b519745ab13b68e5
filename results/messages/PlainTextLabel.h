// PlainTextLabel: the label of a detail pane that shows text from the backup: plain text (never
// read as markup) in a font of the given pixel size. Owned by its parent; main thread only.
#pragma once

#include <QLabel>

QLabel* PlainTextLabel(QWidget* parent, int pixels, bool bold = false);
