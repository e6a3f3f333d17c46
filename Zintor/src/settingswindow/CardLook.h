#pragma once

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QColor>
#include <Qt>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace Zintor {

enum class StatusColor;

// Fixed per scheme, so that they read the same whatever the accent.
QColor statusColor(StatusColor color, OrvelAppAppearance::OrvelColorScheme scheme);

// Colours of a widget on the settings screen, as sources for widgets that ask on every paint.
QColor accentColor(const QWidget& widget);
QColor secondaryColor(const QWidget& widget);
QColor readyColor(const QWidget& widget);

// A ring in the accent just inside a control's rounded shape, for keyboard focus.
void paintFocusRing(QPainter& painter, const QRectF& shape, qreal radius, const QWidget& control);

// Whether a control's focus came from the keyboard: a Tab or Backtab press, which the toolkit
// marks on the window. A window that focuses its first control when it opens, a click, and a
// focused control going away and handing its focus on are no keyboard: the ring stays off
// then, and a window coming back to the front keeps the ring it had.
class KeyboardFocus {
public:
    void focusIn(Qt::FocusReason reason, const QWidget& control);
    // True while the control holds a focus that the keyboard gave it.
    bool showsRing(const QWidget& control) const;

private:
    bool fromKeyboard_ = false;
};

// Lets a label of outside or changing text wrap and shrink to nothing, so a long text never
// pushes the control beside it out of the card.
QLabel* wrapping(QLabel* label);

}  // namespace Zintor
