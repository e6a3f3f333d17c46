/*
 * Paints the switch from its checked, pressed and enabled states and keeps clicks from changing
 * the checked state. Focus events pass through keyboardFocus_, which later tells the painting
 * whether to draw the ring.
 */
#include "SettingSwitch.h"

#include "settingswindow/CardLook.h"
#include "settingswindow/SettingsTheme.h"

#include <QFocusEvent>
#include <QPainter>

namespace Zintor {
namespace {

constexpr qreal knobInset = 2;
constexpr qreal offTrackOpacity = 0.16;

}  // namespace

SettingSwitch::SettingSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(fixedSize);
    // Keyboard focus only, so the focus ring means the keyboard is there.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
}

QSize SettingSwitch::sizeHint() const
{
    return fixedSize;
}

void SettingSwitch::nextCheckState()
{
    // Not self-toggling: the owner shows the setting's value after asking for the change.
}

void SettingSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Set before anything is drawn, so it fades the track, the knob and the ring alike.
        painter.setOpacity(0.5);
    }
    // The half-pixel margin turns 38 by 22 into a track of 37 by 21, whose radius of 10.5 makes
    // the ends half circles.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    const Theme theme = Theme::of(*this);
    const QColor trackColor = isChecked() ? theme.accent() : theme.primary(offTrackOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? trackColor.darker(112) : trackColor);
    painter.drawRoundedRect(track, radius, radius);

    // The knob is 21 - 2 * 2 = 17 wide. Its left edge is at 0.5 + 2 = 2.5 when off and at 37.5 - 2
    // - 17 = 18.5 when on.
    const qreal knobSize = track.height() - 2 * knobInset;
    const qreal knobX = isChecked() ? track.right() - knobInset - knobSize : track.left() + knobInset;
    const QRectF knob(knobX, track.top() + knobInset, knobSize, knobSize);
    // A faint shadow half a pixel lower; it has to be drawn before the white knob that covers most
    // of it.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knob.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);

    if (keyboardFocus_.showsRing(*this)) {
        paintFocusRing(painter, track, radius, *this);
    }
}

void SettingSwitch::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_.focusIn(event->reason(), *this);
    QAbstractButton::focusInEvent(event);
}

}  // namespace Zintor
