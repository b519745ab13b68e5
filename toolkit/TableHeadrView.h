// TableHeadrView: a table header that draws a select-all check mark ("check_ok" ticked,
// "check_no" not; their "_black" variants in the dark appearance) 5 points from its left end,
// vertically centred, over the column titles. The result view that owns the table switches it.
// Main thread only.
#pragma once

#include <QHeaderView>
#include <QPixmap>

class TableHeadrView : public QHeaderView {
    Q_OBJECT
public:
    explicit TableHeadrView(QWidget* parent = nullptr);

    bool isSelect() const { return m_isSelect; }
    // Stores the state, picks its image and redraws at once (nothing when both are already so).
    void setIsSelect(bool select);
    QPixmap SelectImage() const { return m_selectImage; }
    void setSelectImage(const QPixmap& image);

    // Room between a section's edge and its caption, on each side.
    static constexpr int kCaptionPadding = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The section as the style draws it, its caption kept off the section's edges.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool m_isSelect = false;
    QString m_imageName;
    QPixmap m_selectImage;
};
