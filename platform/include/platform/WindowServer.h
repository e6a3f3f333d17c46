#pragma once

#include <platform/WindowSurface.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// What a floating panel needs to know from the window system beyond what Qt tells it.
// Used on the main thread only.
class WindowServer {
public:
    using WindowId = std::uint64_t;

    virtual ~WindowServer() = default;

    // True when a compositing manager runs, so that a translucent window blends with what
    // lies below it; without one translucent pixels come out black.
    virtual bool hasCompositor() = 0;
    // True when the window is really shown: it exists, is mapped and every ancestor is too.
    virtual bool isOnScreen(WindowId window) = 0;
    // Called on the main thread after the user switched to another virtual desktop.
    // Replaces the previous handler; an empty function removes it.
    virtual void setSpaceChangeHandler(std::function<void()> handler) = 0;
    // Pixels the server shows for the toolkit's window, on the toolkit's own connection so
    // that they arrive in order with its requests; null where there is no such thing (the
    // toolkit then paints alone).
    virtual std::unique_ptr<WindowSurface> makeSurface(WindowId window) = 0;
};

// The window server of the X11 display named by $DISPLAY; null when there is none.
std::unique_ptr<WindowServer> makeX11WindowServer();

}  // namespace platform
