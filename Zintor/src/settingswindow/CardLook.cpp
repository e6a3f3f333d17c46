/*
 * Shared look of the settings cards: status and theme colours, the focus ring and wrapping labels.
 * The colour helpers read the theme of the widget passed in, so they follow its light or dark
 * scheme. A control reports focus changes to KeyboardFocus, then asks showsRing before it calls
 * paintFocusRing.
 */
#include "CardLook.h"

#include "SettingsCardsState.h"
#include "SettingsTheme.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace Zintor {

QColor statusColor(StatusColor color, OrvelAppAppearance::OrvelColorScheme scheme)
{
    const bool dark = scheme == OrvelAppAppearance::OrvelColorScheme::dark;
    switch (color) {
    case StatusColor::green:
        return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case StatusColor::orange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    case StatusColor::red:
        break;
    }
    // Red sits outside the switch so that every path returns a colour.
    return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor accentColor(const QWidget& widget)
{
    return Theme::of(widget).accent();
}

QColor secondaryColor(const QWidget& widget)
{
    return Theme::of(widget).secondary();
}

QColor readyColor(const QWidget& widget)
{
    return statusColor(StatusColor::green, Theme::of(widget).scheme());
}

void paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius, const QWidget& control)
{
    QColor ring = accentColor(control);
    ring.setAlphaF(0.7);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 2));
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the ring within the
    // shape. The radius shrinks alike: 8 becomes 7, and the outer edge still follows the corner.
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    painter.restore();
}

void KeyboardFocus::focusIn(Qt::FocusReason reason, const QWidget& control)
{
    // Returning to the window keeps the earlier answer, so a ring shown before switching away
    // comes back.
    if (reason != Qt::ActiveWindowFocusReason) {
        fromKeyboard_ = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
                        control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
    }
}

bool KeyboardFocus::showsRing(const QWidget& control) const
{
    // Losing focus does not clear fromKeyboard_, hence the second test.
    return fromKeyboard_ && control.hasFocus();
}

QLabel* wrapping(QLabel* label)
{
    label->setWordWrap(true);
    label->setMinimumWidth(0);
    // Ignored lets a layout make the label narrower than its text. A new policy has
    // height-for-width off, so it is turned on for the label to grow taller as its lines wrap.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

}  // namespace Zintor
