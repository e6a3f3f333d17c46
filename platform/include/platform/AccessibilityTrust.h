#pragma once

#include <memory>

namespace platform {

// Whether the desktop lets the application watch the keyboard and operate other
// applications' windows.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isTrusted() = 0;
};

// X11 grants it to every client: trusted when the display answers and offers XKB, XTEST and
// X-Resource, outside a Wayland-only session. Decided once, when it is made.
std::unique_ptr<AccessibilityTrust> makeX11AccessibilityTrust();

// Whether an X11 display can be reached ($DISPLAY), asked before any window system starts.
bool x11DisplayAvailable();

}  // namespace platform
