#pragma once

#include <platform/WindowSurface.h>

#include <xcb/xcb.h>

#include <memory>

namespace platform::x11 {

// The window's background pixmap holds the frame: the server paints it at the map and at
// every exposure itself. Null when the window's pixel format is not the frame's (32 bits
// per pixel, little-endian, 8-bit red, green and blue in the usual places).
std::unique_ptr<WindowSurface> makeBackgroundSurface(xcb_connection_t* connection, xcb_window_t window);

}  // namespace platform::x11
