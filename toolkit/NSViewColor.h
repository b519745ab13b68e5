// NSViewColor: the configurable colour view: a background colour with an optional dark variant,
// rounded corners, and a border (width, colour, dark colour) that shows on a layer-backed view
// (ViewLayer::Of turns that on; the view does not do it by itself). Dark is decided at every draw
// by the dark-name test (the appearance name contains "Dark"). `Flipped` makes children's frames
// count y from the top. Owned by its parent widget; main thread only.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class NSViewColor : public QWidget {
    Q_OBJECT
public:
    explicit NSViewColor(QWidget* parent = nullptr);

    bool Flipped() const { return m_flipped; }
    void setFlipped(bool flipped);
    bool isFlipped() const { return m_flipped; }
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);
    float miaobianW() const { return m_miaobianW; }
    void setMiaobianW(float width);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> backgroundColorDark() const { return m_backgroundColorDark; }
    void setBackgroundColorDark(std::optional<QColor> color);
    std::optional<QColor> miaobianColor() const { return m_miaobianColor; }
    void setMiaobianColor(std::optional<QColor> color);
    std::optional<QColor> miaobianColorDark() const { return m_miaobianColorDark; }
    void setMiaobianColorDark(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_flipped = false;
    float m_cornerRadius = 0;
    float m_miaobianW = 0;
    std::optional<QColor> m_backgroundColor;
    std::optional<QColor> m_backgroundColorDark;
    std::optional<QColor> m_miaobianColor;
    std::optional<QColor> m_miaobianColorDark;
};
