/*
 * Paints a translucent button in an accent colour whose pressed look eases in and out. look()
 * turns the button's state into opacities and an offset; paintEvent() asks it for the resting and
 * the pressed look and blends the two by pressProgress_, which runs from 0 to 1. followPress()
 * moves that value after a press, a release or a change of the enabled state, through
 * pressAnimation_ or at once when motion is reduced.
 */
#include <OrvelAppAppearance/OrvelSoftButtonStyle.h>

#include "ControlPainting.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace OrvelAppAppearance {
namespace {

constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 8;
constexpr qreal cornerRadius = 8;
constexpr int pressDurationMs = 120;
// Below the button: one pixel for the sink and one for the shadow.
constexpr int roomBelow = 2;

// Linear blend: progress 0 gives rest and 1 gives pressed, so mix(0.10, 0.16, 0.5) is 0.13.
double mix(double rest, double pressed, double progress)
{
    return rest + (pressed - rest) * progress;
}

// The timing curve of an ease-out: slow only at the end.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

OrvelSoftButtonStyle::OrvelSoftButtonStyle(const QColor& accent, const QString& text, QWidget* parent)
    : QAbstractButton(parent), accent_(accent)
{
    setText(text);
    pressAnimation_.setDuration(pressDurationMs);
    pressAnimation_.setEasingCurve(easeOut());
    connect(&pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressProgress_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, &OrvelSoftButtonStyle::followPress);
    connect(this, &QAbstractButton::released, this, &OrvelSoftButtonStyle::followPress);
}

// Depends on its arguments alone. Being down counts only while enabled: a disabled button keeps
// the resting fill and border, loses its shadow and is drawn at half opacity. Enabled and down
// gives fill 0.16, border 0.30, no highlight, no shadow and an offset of 1, or of 0 with reduced
// motion.
OrvelSoftButtonLook OrvelSoftButtonStyle::look(bool enabled, bool down, bool reduceMotion, OrvelColorScheme scheme)
{
    const bool pressed = enabled && down;
    const double highlight = pressed ? 0 : scheme == OrvelColorScheme::dark ? 0.08 : 0.24;
    return {
        .fillOpacity = pressed ? 0.16 : 0.10,
        .borderOpacity = pressed ? 0.30 : 0.22,
        .highlightOpacity = highlight,
        .shadowOpacity = enabled && !pressed ? 0.08 : 0,
        .offset = pressed && !reduceMotion ? 1.0 : 0.0,
        .animated = !reduceMotion,
        .opacity = enabled ? 1.0 : 0.5,
    };
}

void OrvelSoftButtonStyle::setAccent(const QColor& accent)
{
    accent_ = accent;
    update();
}

QFont OrvelSoftButtonStyle::labelFont() const
{
    QFont label = font();
    label.setPixelSize(13);
    label.setWeight(QFont::Medium);
    return label;
}

QSize OrvelSoftButtonStyle::sizeHint() const
{
    // Measured with the mnemonic flag, so the "&" adds no width. A label of 40 by 16 gives 40 + 28
    // = 68 by 16 + 16 + 2 = 34.
    const QSize label = QFontMetrics(labelFont()).size(Qt::TextShowMnemonic, text());
    return {label.width() + 2 * horizontalPadding, label.height() + 2 * verticalPadding + roomBelow};
}

QSize OrvelSoftButtonStyle::minimumSizeHint() const
{
    return sizeHint();
}

void OrvelSoftButtonStyle::followPress()
{
    const double target = isEnabled() && isDown() ? 1 : 0;
    // Stopped first, so that no later step of a running animation overwrites the value set below.
    pressAnimation_.stop();
    if (!look(isEnabled(), isDown(), reduceMotion(), colorScheme(palette())).animated) {
        pressProgress_ = target;
        update();
        return;
    }
    if (pressProgress_ == target) {
        return;
    }
    // Starts from the current progress, not from the far end: a release at 0.4 eases from 0.4 back
    // to 0 without a jump.
    pressAnimation_.setStartValue(pressProgress_);
    pressAnimation_.setEndValue(target);
    pressAnimation_.start();
}

void OrvelSoftButtonStyle::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A button disabled while held has to lose its pressed look; isEnabled() is false by now, so
    // the target is 0.
    if (event->type() == QEvent::EnabledChange) {
        followPress();
    }
}

void OrvelSoftButtonStyle::paintEvent(QPaintEvent*)
{
    const OrvelColorScheme scheme = colorScheme(palette());
    // For a disabled button both looks are equal, since look() then ignores down, and the progress
    // has no visible effect.
    const OrvelSoftButtonLook rest = look(isEnabled(), false, reduceMotion(), scheme);
    const OrvelSoftButtonLook pressed = look(isEnabled(), true, reduceMotion(), scheme);
    const double progress = pressProgress_;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The label and every layer fade together when the button is disabled.
    painter.setOpacity(rest.opacity);

    // With a height of 34 the body is 32 high. At rest its shadow reaches down to 34; fully
    // pressed, the body itself ends at 33.
    const QRectF body =
        QRectF(0, 0, width(), height() - roomBelow).translated(0, mix(rest.offset, pressed.offset, progress));
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);

    // A soft one-pixel shadow below the shape; the shape itself stays clear of it, since its
    // fill is translucent.
    if (const double shadow = mix(rest.shadowOpacity, pressed.shadowOpacity, progress); shadow > 0) {
        QPainterPath outside;
        outside.addRect(rect());
        // Saved and restored around the clip, which would otherwise cut away the fill and the
        // border drawn next.
        painter.save();
        painter.setClipPath(outside.subtracted(shape));
        painter.fillPath(shape.translated(0, 1), withOpacity(Qt::black, shadow));
        // The first row below the shape gets both layers and the second row only this weaker one,
        // so the shadow fades outwards.
        painter.fillPath(shape.translated(0, 2), withOpacity(Qt::black, shadow / 2));
        painter.restore();
    }

    painter.fillPath(shape, withOpacity(accent_, mix(rest.fillOpacity, pressed.fillOpacity, progress)));

    // Border and highlight are stroked inside the edge.
    const QRectF inner = body.adjusted(0.5, 0.5, -0.5, -0.5);
    // Reduced by the same half pixel as the rectangle, so the outline follows the fill's corners
    // and its one-pixel pen ends flush with the edge.
    const qreal innerRadius = cornerRadius - 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(accent_, mix(rest.borderOpacity, pressed.borderOpacity, progress)), 1));
    painter.drawRoundedRect(inner, innerRadius, innerRadius);
    if (const double highlight = mix(rest.highlightOpacity, pressed.highlightOpacity, progress); highlight > 0) {
        QLinearGradient fade(inner.topLeft(), inner.bottomLeft());
        fade.setColorAt(0, withOpacity(Qt::white, highlight));
        fade.setColorAt(1, withOpacity(Qt::white, 0));
        painter.setPen(QPen(QBrush(fade), 1));
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }

    paintFocusRing(painter, *this, body, cornerRadius);

    // The half opacity alone marks a disabled button; its label keeps the text colour.
    painter.setFont(labelFont());
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    // An "&" marks the mnemonic, as in every Qt button.
    const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) != 0;
    // Both flags leave the "&" out of the drawn text and differ only in the underline, so the size
    // from sizeHint() fits either way.
    painter.drawText(body, Qt::AlignCenter | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic), text());
}

}  // namespace OrvelAppAppearance
