/*
 * Helpers for painting controls: one scales a colour's alpha, the other strokes a focus ring that
 * stays within the given shape.
 */
#include "ControlPainting.h"

namespace OrvelAppAppearance {

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplied, not replaced: a colour at alpha 0.5 with opacity 0.5 ends at 0.25.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

void paintFocusRing(QPainter& painter, const QWidget& control, const QRectF& shape, qreal radius)
{
    if (!control.hasFocus() || !control.window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        return;
    }
    constexpr qreal width = 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(control.palette().color(QPalette::Highlight), width));
    // A pen is centred on its path, so the path moves in by half the width, here 1, and the radius
    // shrinks by as much to keep the outer edge on the shape.
    const QRectF ring = shape.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(ring, radius - width / 2, radius - width / 2);
    painter.restore();
}

}  // namespace OrvelAppAppearance
