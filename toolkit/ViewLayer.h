// ViewLayer: what a backing layer gives a view in the design: a border (width, colour, corner
// radius) drawn over the view's content, a background colour and corner radius that views may
// paint under their content, clipping to rounded bounds (a mask) and a drop shadow. A view gets
// its layer from Of(view) ("make it layer-backed"); the layer is a transparent child that follows
// the view's size and stays above its siblings. Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

class ViewLayer : public QWidget {
    Q_OBJECT
public:
    // The view's layer; made when `create` and there is none yet.
    static ViewLayer* Of(QWidget* view, bool create = true);

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    std::optional<QColor> borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    // Shadow of the given colour, opacity and blur radius at an offset (0, 0).
    void setShadow(const QColor& color, double opacity, double radius);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ViewLayer(QWidget* view);
    void Follow();

    QPointer<QWidget> m_view;
    double m_borderWidth = 0;
    std::optional<QColor> m_borderColor;
    double m_cornerRadius = 0;
    bool m_masksToBounds = false;
    std::optional<QColor> m_backgroundColor;
};
