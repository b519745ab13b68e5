// ZZProgressView: the scan progress bar of the results page: a translucent track, a fill in
// proportion to progress / total (growing from the right edge when the language is written right
// to left) and a line of text centred over it. Progress is clamped to 0..total; a total of 0 or
// less leaves text and fill as they are. The view owns its fill and text; it lays them out when
// it is resized. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "NSProgressBlueColorView.h"

class ZZProgressView : public QWidget {
    Q_OBJECT
public:
    // Room kept free for the controls at each end of the bar when the text is placed.
    static constexpr double kSideControlsWidth = 240;

    explicit ZZProgressView(QWidget* parent = nullptr);

    void setProgress(double progress, const QString& scanText);
    // Shows the text with an empty bar.
    void ShowTitle(const QString& text);
    void InitProgressTitle();
    void HiddenRogress();
    double getProgress() const { return m_fProgress; }
    double getTotatProgress() const { return m_fTotatProgress; }
    // Stores the total; the fill follows at the next tick or resize.
    void setTotatProgress(double total) { m_fTotatProgress = total; }

    NSProgressBlueColorView* fillView() const { return m_fill.data(); }
    QLabel* scanningText() const { return m_text.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ZZInit();
    void LayOutFill();
    void LayOutText();

    double m_fProgress = 0;
    double m_fTotatProgress = 100;
    QPointer<NSProgressBlueColorView> m_fill;
    QPointer<QLabel> m_text;
};
