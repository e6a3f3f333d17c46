#include <platform/x11/X11Connection.h>

#include <xcb/xcb.h>

namespace platform {

void X11Disconnect::operator()(xcb_connection_t* connection) const
{
    xcb_disconnect(connection);
}

X11Connection connectToX11Display(int* screenNumber)
{
    // xcb hands back a connection object in an error state rather than none: it still has
    // to be closed.
    X11Connection connection(xcb_connect(nullptr, screenNumber));
    if (xcb_connection_has_error(connection.get())) {
        return nullptr;
    }
    return connection;
}

}  // namespace platform
