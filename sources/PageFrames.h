// PageFrames: how the device and backup pages place and dress their controls: frames are
// written for left to right in unflipped coordinates and mirrored by hand inside the parent
// when the language is written right to left; texts take the leading alignment; images take
// their "_black" variant in the dark appearance. Stateless; main thread only.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

#include "NSRect.h"

namespace PageFrames {

// Direction of NSLanguage is 1.
bool RightToLeft();
// Right for right to left, else left.
Qt::Alignment Leading();
// Gives the view the frame, mirrored inside a parent of that width for right to left.
void Place(QWidget* view, NSRect frame, double parentWidth);
// The named image, or its "_black" variant when the view draws in a dark appearance.
QPixmap AppearanceImage(const QString& name, const QWidget* view);
// A label made in code (no background, border or editing) with a font of that pixel size.
QLabel* MakeLabel(QWidget* parent, int pixelSize, bool wrap = false);
// Calls refresh whenever the appearance changes, for as long as the context lives.
void OnAppearanceChange(QObject* context, std::function<void()> refresh);

}  // namespace PageFrames
