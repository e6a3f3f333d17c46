#include "SettingsTheme.h"

#include <QPainter>
#include <QWidget>

namespace Zintor {

Theme::Theme(const QPalette& palette)
    : scheme_(OrvelAppAppearance::colorScheme(palette)), accent_(palette.color(QPalette::Active, QPalette::Highlight)),
      primary_(palette.color(QPalette::Active, QPalette::WindowText))
{}

Theme Theme::of(const QWidget& widget)
{
    return Theme(widget.palette());
}

QPalette Theme::screenPalette(const QPalette& current, const QColor& accent)
{
    QPalette base;
    base.setResolveMask(0);
    QColor secondary = current.color(QPalette::Active, QPalette::WindowText);
    secondary.setAlphaF(secondaryOpacity);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        base.setColor(group, QPalette::Highlight, accent);
        base.setColor(group, QPalette::Link, accent);
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        base.setColor(group, QPalette::PlaceholderText, secondary);
    }
    return base;
}

QColor Theme::primary(qreal opacity) const
{
    QColor color = primary_;
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor Theme::surfaceFill() const
{
    QColor white(Qt::white);
    white.setAlphaF(scheme_ == OrvelAppAppearance::OrvelColorScheme::dark ? 0.045 : 0.8);
    return white;
}

void Theme::paintSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                         qreal strokeOpacity) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    const qreal inset = strokeWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(primary(strokeOpacity), strokeWidth));
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.restore();
}

}  // namespace Zintor
