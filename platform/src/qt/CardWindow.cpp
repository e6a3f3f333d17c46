/*
 * Gives a card window rounded corners: a translucent window is left to its painting, an opaque one
 * is cut by a mask. The attribute must be set before shapeCard runs.
 */
#include <platform/CardWindow.h>

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace platform {

void setCardTranslucent(QWidget& window, bool translucent)
{
    window.setAttribute(Qt::WA_TranslucentBackground, translucent);
    window.setAttribute(Qt::WA_NoSystemBackground, translucent);
}

void shapeCard(QWidget& window, double cornerRadius)
{
    if (window.testAttribute(Qt::WA_TranslucentBackground)) {
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(window.rect()), cornerRadius, cornerRadius);
    // The mask follows the present size, so a resize calls for another shapeCard.
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace platform
