#pragma once

#include <platform/x11/X11Connection.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace platform::x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// An xcb reply, freed when it goes.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, FreeReply>;

template <typename Reply> XcbReply<Reply> owned(Reply* reply)
{
    return XcbReply<Reply>(reply);
}

// The atom of the name, created when missing; none when the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window that owns the selection; none when nobody does or the server does not answer.
inline xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    if (selection == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const auto reply =
        owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// The screen of that number on the connection; null when the server has no such screen.
inline xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber)
{
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

// A connection to $DISPLAY and its default screen; the connection is the caller's to close.
struct XcbDisplay {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
};

// None, with nothing left open, when the display cannot be reached or names no screen.
inline std::optional<XcbDisplay> connectToDisplay()
{
    XcbDisplay display;
    X11Connection connection = connectToX11Display(&display.screenNumber);
    if (!connection)
        return std::nullopt;
    display.screen = screenOf(connection.get(), display.screenNumber);
    if (!display.screen)
        return std::nullopt;
    display.connection = connection.release();
    return display;
}

}  // namespace platform::x11
