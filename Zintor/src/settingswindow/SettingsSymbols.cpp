/*
 * Draws the card symbols as vector shapes, so they scale to any size and take any colour.
 * paintSettingsSymbol places and scales the painter so that a 24-unit grid covers the symbol's
 * square, then hands over to one helper per symbol. The list symbol is the exception: it gets an
 * unscaled painter and works out whole positions itself. Helpers change pen and brush freely,
 * because paintSettingsSymbol saves and restores the painter around them. SettingsSymbolView wraps
 * this in a fixed-size widget.
 */
#include "SettingsSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace Zintor {
namespace {

// Every symbol is drawn on a 24 by 24 grid.
constexpr qreal grid = 24;

// Clears the brush, since one left by fillWith would fill the outlines. Under the scaled painter
// the width is in grid units: 1.8 at 16 points comes out as 1.8 * 16 / 24 = 1.2.
void strokeWith(QPainter& painter, const QColor& color, qreal width)
{
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

// Drops the pen, because an outline would make the shape larger by half its width on each side.
void fillWith(QPainter& painter, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

// Runs clockwise from the top centre with y pointing down. The two halves mirror each other about
// x = 12, so a change on one side needs its twin: 20.5 pairs with 3.5, and 16.8 with 7.2.
QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(12, 2);
    path.lineTo(20.5, 5.2);
    path.lineTo(20.5, 11);
    path.cubicTo(20.5, 16.5, 16.8, 20.2, 12, 22);
    path.cubicTo(7.2, 20.2, 3.5, 16.5, 3.5, 11);
    path.lineTo(3.5, 5.2);
    path.closeSubpath();
    return path;
}

void paintCheckmarkShield(QPainter& painter, const QColor& color)
{
    QPainterPath check;
    check.moveTo(8, 12);
    check.lineTo(11, 15);
    check.lineTo(16.5, 8.8);
    // Subtraction works on areas, so the open check line is first widened into a shape 2.2 units
    // across. Cutting it out lets the background show through and needs no second colour.
    QPainterPathStroker stroker;
    stroker.setWidth(2.2);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    fillWith(painter, color);
    painter.drawPath(shield().subtracted(stroker.createStroke(check)));
}

void paintHandRaised(QPainter& painter, const QColor& color)
{
    fillWith(painter, color);
    // Four fingers, the thumb and the palm, joined into one shape.
    QPainterPath hand;
    // Overlapping parts stay filled under the winding rule; the default odd-even rule would leave
    // holes where fingers and palm overlap.
    hand.setFillRule(Qt::WindingFill);
    const qreal fingerWidth = 2.9;
    const struct {
        qreal x;
        qreal top;
    } fingers[] = {{6.2, 6.0}, {9.3, 3.0}, {12.4, 2.5}, {15.5, 4.5}};
    for (const auto& finger : fingers) {
        // Each finger ends at y = 14, well inside the palm that starts at 10, so its lower
        // rounding is hidden: a top of 2.5 gives a height of 11.5.
        hand.addRoundedRect(QRectF(finger.x, finger.top, fingerWidth, 14 - finger.top), 1.45, 1.45);
    }
    hand.addRoundedRect(QRectF(6.2, 10, 12.2, 12), 4.5, 4.5);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-1.45, -5.5, 2.9, 8.5), 1.45, 1.45);
    // Points are rotated first and moved second. The thumb is built around the origin, so it leans
    // 35 degrees clockwise about that point before it lands beside the palm.
    hand.addPath(QTransform().translate(18.2, 14.5).rotate(35).map(thumb));
    painter.drawPath(hand);
}

void paintCommand(QPainter& painter, const QColor& color)
{
    strokeWith(painter, color, 1.8);
    // Four loops at the corners of a square joined by its sides.
    const qreal near = 9;
    const qreal far = 15;
    const qreal loop = 3;
    QPainterPath path;
    path.moveTo(near, near);
    path.lineTo(far, near);
    path.lineTo(far, far);
    path.lineTo(near, far);
    path.closeSubpath();
    for (const QPointF corner : {QPointF(near, near), QPointF(far, near), QPointF(far, far), QPointF(near, far)}) {
        const qreal dx = corner.x() < 12 ? -loop : loop;
        const qreal dy = corner.y() < 12 ? -loop : loop;
        // The loop's box extends outward from its corner: at (9, 9) it spans (3, 3) to (9, 9), at
        // (15, 9) it spans (15, 3) to (21, 9). Only a negative direction shifts the origin, as a
        // rectangle grows right and down.
        path.addEllipse(QRectF(QPointF(corner.x() + (dx < 0 ? 2 * dx : 0), corner.y() + (dy < 0 ? 2 * dy : 0)),
                               QSizeF(2 * loop, 2 * loop)));
    }
    painter.drawPath(path);
}

void paintSunrise(QPainter& painter, const QColor& color)
{
    strokeWith(painter, color, 1.8);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This is
    // the upper half of the circle, and its ends meet the horizon line at y = 16.
    painter.drawArc(QRectF(7, 11, 10, 10), 0, 180 * 16);
    painter.drawLine(QPointF(2.5, 16), QPointF(21.5, 16));
    painter.drawLine(QPointF(6, 20), QPointF(18, 20));
    painter.drawLine(QPointF(12, 3), QPointF(12, 7.5));
    painter.drawLine(QPointF(4.5, 8), QPointF(6.5, 10));
    painter.drawLine(QPointF(19.5, 8), QPointF(17.5, 10));
    painter.drawLine(QPointF(10, 5), QPointF(12, 3));
    painter.drawLine(QPointF(14, 5), QPointF(12, 3));
}

void paintMenuBarRectangle(QPainter& painter, const QColor& color)
{
    strokeWith(painter, color, 1.8);
    painter.drawRoundedRect(QRectF(3, 4.5, 18, 15), 3, 3);
    fillWith(painter, color);
    // Starts half a unit inside the frame, under the stroke that reaches 0.9 inward, so no gap
    // shows between them.
    painter.drawRect(QRectF(3.5, 5, 17, 3.8));
}

void paintCloud(QPainter& painter, const QColor& color)
{
    strokeWith(painter, color, 1.8);
    // The outline of three puffs over a flat base.
    QPainterPath cloud;
    // Merging the puffs leaves a single outer edge to stroke; separate ellipses would show their
    // lines inside the cloud.
    const auto add = [&cloud](const QRectF& ellipse) {
        QPainterPath puff;
        puff.addEllipse(ellipse);
        cloud = cloud.united(puff);
    };
    add(QRectF(3, 10.5, 8, 8));
    add(QRectF(7.5, 5.5, 10, 10));
    add(QRectF(13.5, 9.5, 8, 8));
    QPainterPath base;
    base.addRect(QRectF(7, 13.5, 10.5, 5));
    painter.drawPath(cloud.united(base));
}

void paintCircleLeftHalfFilled(QPainter& painter, const QColor& color)
{
    const QRectF circle(3, 3, 18, 18);
    fillWith(painter, color);
    // From twelve o'clock through 180 degrees anticlockwise, which is the left half.
    painter.drawChord(circle, 90 * 16, 180 * 16);
    strokeWith(painter, color, 1.8);
    painter.drawEllipse(circle);
}

void paintCircularArrows(QPainter& painter, const QColor& color)
{
    strokeWith(painter, color, 1.8);
    const QRectF circle(4, 4, 16, 16);
    // The arcs cover 20 to 160 and 200 to 340 degrees, leaving a gap of 40 degrees on either side.
    painter.drawArc(circle, 20 * 16, 140 * 16);
    painter.drawArc(circle, 200 * 16, 140 * 16);
    // An arrowhead at the end of each arc.
    fillWith(painter, color);
    for (const qreal turn : {0.0, 180.0}) {
        QPainterPath head;
        head.moveTo(0, -3);
        head.lineTo(3.2, 1.2);
        head.lineTo(-3.2, 1.2);
        head.closeSubpath();
        // Read from right to left: the head is flipped to point down, moved off centre, turned
        // about the centre and shifted to the middle of the grid. Its origin lands at (4.5, 14.5)
        // for turn 0 and at (19.5, 9.5) for 180.
        painter.drawPath(QTransform().translate(12, 12).rotate(turn).translate(-7.5, 2.5).rotate(180).map(head));
    }
}

// Drawn in whole pixels of the given size: three lines 3.5 points apart would blur into a
// block at 16 points, so each line lands on a pixel row of its own with clear rows between.
void paintListBulletRectangle(QPainter& painter, const QColor& color, qreal pointSize)
{
    const qreal scale = pointSize / grid;
    const int width = std::max(1, qRound(1.8 * scale));
    // A line of odd width is sharp on a pixel's centre, one of even width on its edge.
    const qreal onGrid = width % 2 == 1 ? 0.5 : 0;
    const auto at = [scale, onGrid](qreal gridValue) { return qRound(gridValue * scale) + onGrid; };
    // At least two clear rows stay between lines. At 16 points the width is 1 and 3.5 * scale
    // rounds to 2, so the spacing becomes 3 and the lines fall at 5.5, 8.5 and 11.5.
    const int spacing = std::max(width + 2, qRound(3.5 * scale));
    strokeWith(painter, color, width);
    painter.drawRoundedRect(QRectF(QPointF(at(3), at(4)), QPointF(at(21), at(20))), 3 * scale, 3 * scale);
    const qreal middle = at(12);
    for (const qreal y : {middle - spacing, middle, middle + spacing}) {
        // The round cap turns a single point into a bullet as wide as the line.
        painter.drawPoint(QPointF(at(7.2), y));
        painter.drawLine(QPointF(at(10), y), QPointF(at(17), y));
    }
}

void paintDot(QPainter& painter, const QColor& color)
{
    fillWith(painter, color);
    painter.drawEllipse(QRectF(0, 0, grid, grid));
}

}  // namespace

void paintSettingsSymbol(QPainter& painter, const QRectF& box, qreal pointSize, SettingsSymbol symbol,
                         const QColor& color)
{
    // The caller gets its transform, pen, brush and hints back, so each way out must restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = pointSize / grid;
    const QPointF origin = box.center() - QPointF(pointSize / 2, pointSize / 2);
    if (symbol == SettingsSymbol::listBulletRectangle) {
        // A fractional origin would undo the helper's whole positions: a box 19 wide with a
        // 16-point symbol gives 1.5, rounded to 2. No scale is set, as the helper applies its own.
        painter.translate(QPointF(qRound(origin.x()), qRound(origin.y())));
        paintListBulletRectangle(painter, color, pointSize);
        painter.restore();
        return;
    }
    // Moving comes before scaling; the other way round, the offset would be scaled too.
    painter.translate(origin);
    painter.scale(scale, scale);
    switch (symbol) {
    case SettingsSymbol::checkmarkShield:
        paintCheckmarkShield(painter, color);
        break;
    case SettingsSymbol::handRaised:
        paintHandRaised(painter, color);
        break;
    case SettingsSymbol::command:
        paintCommand(painter, color);
        break;
    case SettingsSymbol::sunrise:
        paintSunrise(painter, color);
        break;
    case SettingsSymbol::menuBarRectangle:
        paintMenuBarRectangle(painter, color);
        break;
    case SettingsSymbol::cloud:
        paintCloud(painter, color);
        break;
    case SettingsSymbol::circleLeftHalfFilled:
        paintCircleLeftHalfFilled(painter, color);
        break;
    case SettingsSymbol::circularArrows:
        paintCircularArrows(painter, color);
        break;
    case SettingsSymbol::listBulletRectangle:
        break;  // drawn above, on whole pixels
    case SettingsSymbol::dot:
        paintDot(painter, color);
        break;
    }
    painter.restore();
}

// The colour source must be callable, since painting calls it without a test and an empty
// std::function throws.
SettingsSymbolView::SettingsSymbolView(SettingsSymbol symbol, qreal pointSize, QSize frame, ColorSource color,
                                       QWidget* parent)
    : QWidget(parent), symbol_(symbol), pointSize_(pointSize), color_(std::move(color))
{
    setFixedSize(frame);
    // Lets clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsSymbolView::setSymbol(SettingsSymbol symbol)
{
    if (symbol != symbol_) {
        symbol_ = symbol;
        update();
    }
}

void SettingsSymbolView::setColorSource(ColorSource color)
{
    // Functions cannot be compared, so this repaints each time, while setSymbol skips an unchanged
    // symbol.
    color_ = std::move(color);
    update();
}

QColor SettingsSymbolView::color() const
{
    return color_(*this);
}

void SettingsSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSettingsSymbol(painter, QRectF(rect()), pointSize_, symbol_, color());
}

}  // namespace Zintor
