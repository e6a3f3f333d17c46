#pragma once

class QWidget;

namespace platform {

// A floating window that shows one rounded card (the switcher panel, a popover menu).
// With a compositor the window is translucent and the card's corners blend with what lies
// below; without one translucent pixels come out black, so the window is opaque and cut to
// the card's shape instead.

// Whether a compositing manager runs, asked on the toolkit's own X connection; false
// without an X11 display.
bool compositorRunning();

// Call before the native window exists.
void setCardTranslucent(QWidget& window, bool translucent);
// Call after every resize; an opaque card window takes the rounded shape, a translucent one
// is left as it is.
void shapeCard(QWidget& window, double cornerRadius);

}  // namespace platform
