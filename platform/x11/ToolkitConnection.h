#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::x11 {

// The toolkit's own connection to the X server; null when it runs on another platform.
inline xcb_connection_t* toolkitConnection()
{
    const auto* toolkit = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return toolkit ? toolkit->connection() : nullptr;
}

// The screen the toolkit works on: it opened its display from $DISPLAY, which names it.
inline int toolkitScreenNumber()
{
    char* host = nullptr;
    int displayNumber = 0;
    int screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber)) {
        return 0;
    }
    std::free(host);
    return screenNumber;
}

}  // namespace platform::x11
