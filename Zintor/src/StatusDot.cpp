/*
 * Draws an antialiased filled circle whose colour comes from a callback at each paint, so the
 * callback must not be empty and whatever it captures must live as long as the dot.
 */
#include "StatusDot.h"

#include <QPainter>

#include <utility>

namespace Zintor {

StatusDot::StatusDot(int diameter, ColorSource color, QWidget* parent)
    : QWidget(parent)
    , color_(std::move(color))
{
    setFixedSize(diameter, diameter);
}

void StatusDot::setColorSource(ColorSource color)
{
    color_ = std::move(color);
    update();
}

QColor StatusDot::color() const
{
    return color_(*this);
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace Zintor
