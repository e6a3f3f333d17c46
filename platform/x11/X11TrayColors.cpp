#include <platform/TrayColors.h>

#include "XcbConnection.h"

#include <string>

namespace platform {
namespace {

using x11::internAtom;
using x11::owned;

std::optional<QColor> foregroundOfTray(xcb_connection_t* connection, int screenNumber)
{
    const xcb_atom_t selection = internAtom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t colors = internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    const auto owner = owned(xcb_get_selection_owner_reply(connection,
        xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Foreground, error, warning and success, red, green and blue each: only the first three
    // values are needed, and nothing more is fetched.
    const auto property = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 3), nullptr));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 12)
        return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    // Each channel is 16 bits wide; anything above is not a colour.
    for (int channel = 0; channel < 3; ++channel) {
        if (values[channel] > 0xffff)
            return std::nullopt;
    }
    return QColor::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
        static_cast<quint16>(values[2]));
}

}  // namespace

std::optional<QColor> trayForegroundColor()
{
    const std::optional<x11::XcbDisplay> display = x11::connectToDisplay();
    if (!display)
        return std::nullopt;
    std::optional<QColor> color = foregroundOfTray(display->connection, display->screenNumber);
    xcb_disconnect(display->connection);
    return color;
}

}  // namespace platform
