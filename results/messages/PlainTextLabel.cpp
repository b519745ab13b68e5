#include "PlainTextLabel.h"

QLabel* PlainTextLabel(QWidget* parent, int pixels, bool bold) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // backup text is never read as markup
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    label->setFont(f);
    return label;
}
