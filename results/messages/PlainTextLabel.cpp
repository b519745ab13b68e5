/*
 * Takes its label from PlainText::Label and changes only the font's pixel size and weight.
 */
#include "PlainTextLabel.h"

#include "PlainText.h"

QLabel* PlainTextLabel(QWidget* parent, int pixels, bool bold) {
    QLabel* label = PlainText::Label(parent);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    label->setFont(f);
    return label;
}
