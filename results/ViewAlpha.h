// ViewAlpha: a view's alpha value as the design sets it (0.5 dims, 1.0 restores), drawn through
// an opacity effect and kept in the widget's property "alphaValue". Main thread only.
#pragma once

class QWidget;

void SetAlphaValue(QWidget* view, double alpha);
double AlphaValue(const QWidget* view);
