#include <Zintor/RabbitMenuIcon.h>

#include <platform/TrayColors.h>

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <initializer_list>

namespace Zintor {
namespace {

using Curve = std::array<QPointF, 3>;  // two control points, then the end

// A closed outline from start through the cubic curves and then the straight lines, filled
// by the non-zero winding rule (the toolkit's default is odd-even).
QPainterPath outline(QPointF start, std::initializer_list<Curve> curves, std::initializer_list<QPointF> lines = {})
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(start);
    for (const Curve& curve : curves)
        path.cubicTo(curve[0], curve[1], curve[2]);
    for (const QPointF& point : lines)
        path.lineTo(point);
    path.closeSubpath();
    return path;
}

}  // namespace

QImage RabbitMenuIcon::image(int pixels, const QColor& color)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The design's y grows upwards from the bottom edge; the 20-unit design lands in the
    // 16-point square from (2, 2) to (18, 18).
    painter.scale(double(pixels) / size, double(pixels) / size);
    painter.translate(0, size);
    painter.scale(1, -1);
    painter.translate(2, 2);
    painter.scale(0.8, 0.8);

    painter.setBrush(color);
    painter.drawEllipse(QRectF(3, 1, 14, 12));
    painter.drawPath(outline({5, 10}, {{{{2, 16}, {2, 20}, {4, 19}}}, {{{7, 20}, {9, 15}, {9, 11}}}}));
    painter.drawPath(
        outline({11, 11},
                {{{{11, 16}, {12, 20}, {15, 19}}}, {{{18, 19}, {19, 17}, {18, 15}}}, {{{17, 13}, {15, 14}, {15, 16}}}},
                {{15, 11}}));

    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QRectF(6.5, 6.5, 2, 2.5));
    painter.drawEllipse(QRectF(11.5, 6.5, 2, 2.5));
    return image;
}

QIcon RabbitMenuIcon::icon(const QColor& color)
{
    QIcon icon;
    for (const int pixels : {16, size, 22, 24, 32, 2 * size, 44, 48, 64})
        icon.addPixmap(QPixmap::fromImage(image(pixels, color)));
    return icon;
}

QColor RabbitMenuIcon::trayColor(const QPalette& startupPalette)
{
    return platform::trayForegroundColor().value_or(startupPalette.color(QPalette::WindowText));
}

}  // namespace Zintor
