/*
 * Tells whether a compositor runs by looking for an owner of the screen's _NET_WM_CM_S selection;
 * without a toolkit connection the answer is no.
 */
#include <platform/CardWindow.h>

#include "ToolkitConnection.h"
#include "XcbConnection.h"

#include <string>

namespace platform {

bool compositorRunning()
{
    xcb_connection_t* connection = x11::toolkitConnection();
    if (!connection) {
        return false;
    }
    const xcb_atom_t selection =
        x11::internAtom(connection, "_NET_WM_CM_S" + std::to_string(x11::toolkitScreenNumber()));
    return x11::selectionOwner(connection, selection) != XCB_WINDOW_NONE;
}

}  // namespace platform
