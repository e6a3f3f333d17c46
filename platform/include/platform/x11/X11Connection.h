#pragma once

#include <memory>

struct xcb_connection_t;

namespace platform {

struct X11Disconnect {
    void operator()(xcb_connection_t* connection) const;
};
// A connection to the X server, closed when it goes.
using X11Connection = std::unique_ptr<xcb_connection_t, X11Disconnect>;

// A connection to $DISPLAY, and the number of the screen it names in screenNumber when that
// is given; null, with nothing left open, when the display cannot be reached.
X11Connection connectToX11Display(int* screenNumber = nullptr);

}  // namespace platform
