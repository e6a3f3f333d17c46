#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace OrvelAppAppearance {

// The colour at the given fraction of its own opacity.
QColor withOpacity(QColor colour, double opacity);

// The keyboard focus mark of the kit's controls: a ring in the highlight colour just inside
// the control's rounded shape. As with Qt's own controls, it shows only once the keyboard has
// moved the focus in the control's window, not for a click or for the window's first focus.
void paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& shape, qreal radius);

}  // namespace OrvelAppAppearance
