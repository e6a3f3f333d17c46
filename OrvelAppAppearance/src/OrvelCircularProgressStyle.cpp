/*
 * Draws a small turning arc for progress without a known end. A looping animation stores the
 * current angle and asks for a repaint, and paintEvent rotates the painter by that angle. The
 * animation is tied to visibility: hiding pauses it, so a hidden indicator causes no repaints.
 */
#include <OrvelAppAppearance/OrvelCircularProgressStyle.h>

#include "ControlPainting.h"

#include <QPainter>
#include <QVariantAnimation>

namespace OrvelAppAppearance {
namespace {

constexpr int side = 12;
constexpr qreal lineWidth = 2;
constexpr int turnMs = 800;
// Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock; negative
// angles run clockwise.
constexpr int arcStart = -static_cast<int>(0.05 * 360 * 16);
// Three quarters of a turn, 270 * 16 = 4320 sixteenths clockwise, which leaves a quarter open so
// that the rotation can be seen.
constexpr int arcSpan = -static_cast<int>((0.8 - 0.05) * 360 * 16);

}  // namespace

OrvelCircularProgressStyle::OrvelCircularProgressStyle(QWidget* parent)
    : QWidget(parent), rotation_(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(360.0);
    rotation_->setDuration(turnMs);
    // Loops until stopped. As 360 degrees looks the same as 0, the wrap shows no jump.
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

QSize OrvelCircularProgressStyle::sizeHint() const
{
    return {side, side};
}

void OrvelCircularProgressStyle::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Resuming carries on from the angle at which hiding paused it; the first showing finds the
    // animation stopped and has to start it.
    if (rotation_->state() == QAbstractAnimation::Paused) {
        rotation_->resume();
    } else {
        rotation_->start();
    }
}

void OrvelCircularProgressStyle::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    rotation_->pause();
}

void OrvelCircularProgressStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving to the centre and back makes the rotation turn about the middle, not the top left
    // corner.
    painter.translate(centre);
    painter.rotate(angle_);
    painter.translate(-centre);

    painter.setPen(QPen(withOpacity(palette().color(QPalette::WindowText), 0.75), lineWidth, Qt::SolidLine,
                        Qt::RoundCap, Qt::MiterJoin));
    // The stroke is centred on the circle, so the circle keeps half a line inside the frame.
    const QRectF circle = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.drawArc(circle, arcStart, arcSpan);
}

}  // namespace OrvelAppAppearance
