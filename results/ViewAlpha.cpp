/*
 * Stores a widget's alpha in a dynamic property and draws it through an opacity effect, which is
 * taken off again at 1.0 and above.
 */
#include "ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QVariant>
#include <QWidget>

void SetAlphaValue(QWidget* view, double alpha) {
    if (!view) return;
    view->setProperty("alphaValue", alpha);
    if (alpha >= 1.0) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);  // the view owns it
    }
    effect->setOpacity(alpha);
}

double AlphaValue(const QWidget* view) {
    // A null view, or one never given an alpha, answers 1.0.
    const QVariant v = view ? view->property("alphaValue") : QVariant();
    return v.isValid() ? v.toDouble() : 1.0;
}
