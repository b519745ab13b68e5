// VerticalTextField: a text field whose text is centred vertically in its frame (wrapped to the
// field's width) instead of sitting at the top. Owned by its parent; main thread only.
#pragma once

#include <QLabel>

class VerticalTextField : public QLabel {
    Q_OBJECT
public:
    explicit VerticalTextField(QWidget* parent = nullptr);
    // Height of the text wrapped to the given width; 0 without text.
    QSizeF cellSizeForWidth(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
