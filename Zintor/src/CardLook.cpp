/*
 * Derives the colours of the cards from a widget's palette and draws the shapes and labels built
 * on them. The colour functions read the palette at each call and store nothing, so a caller that
 * asks again while painting follows a palette change. The two painting functions save and restore
 * the painter, leaving the caller's pen, brush and hints as they were.
 */
#include "CardLook.h"

#include "SettingsCardsState.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace Zintor {
namespace {

constexpr qreal secondaryOpacity = 0.55;

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

QColor cardAccent(const QWidget& widget)
{
    // The active group is named explicitly, so the accent does not change when the window loses
    // focus or the widget is disabled.
    return widget.palette().color(QPalette::Active, QPalette::Highlight);
}

QColor cardPrimary(const QWidget& widget, qreal opacity)
{
    return withAlpha(widget.palette().color(QPalette::Active, QPalette::WindowText), opacity);
}

QColor cardSecondary(const QWidget& widget)
{
    return cardPrimary(widget, secondaryOpacity);
}

OrvelAppAppearance::OrvelColorScheme cardScheme(const QWidget& widget)
{
    return OrvelAppAppearance::colorScheme(widget.palette());
}

QColor statusColor(StatusColor color, OrvelAppAppearance::OrvelColorScheme scheme)
{
    const bool dark = scheme == OrvelAppAppearance::OrvelColorScheme::dark;
    switch (color) {
    case StatusColor::green:
        return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case StatusColor::orange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case StatusColor::red:
        // Red leaves the switch for the final return, which also gives every path a value.
        break;
    }
    return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor surfaceFill(OrvelAppAppearance::OrvelColorScheme scheme)
{
    return withAlpha(Qt::white, scheme == OrvelAppAppearance::OrvelColorScheme::dark ? 0.045 : 0.8);
}

void paintRoundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, QColor stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (stroke.alpha() > 0) {
        // Inside the border, so the surface keeps its size.
        const qreal inset = 0.5;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(stroke, 1));
        // The 1 wide pen is centred on its path, so moving the path in by 0.5 puts the outer edge
        // on rect; a radius of 10 becomes 9.5 to keep the corners parallel.
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

void paintCardFocusRing(QPainter& painter, const QRectF& shape, qreal radius, const QWidget& control)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(cardAccent(control), 0.7), 2));
    // Half of the 2 wide pen, for the same reason: the ring stays within shape and is not clipped
    // at the widget's edge.
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

QLabel* cardLabel(const QString& text, int pixelSize, QFont::Weight weight, CardTone tone, bool wraps, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    if (tone == CardTone::secondary) {
        // The screen keeps its secondary text colour in this role.
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    if (wraps) {
        label->setWordWrap(true);
        label->setMinimumWidth(0);
        // Ignored makes a layout disregard the width the text asks for.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    return label;
}

}  // namespace Zintor
