#pragma once

#include <platform/WindowAccess.h>

#include "XcbConnection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// One xcb connection and the EWMH/ICCCM questions asked of it. Every property comes from
// another client, so each read checks type, format and length and is capped in size.
// Used from one thread at a time.
class X11Desktop {
public:
    enum class Atom {
        netSupported,
        netClientList,
        netClientListStacking,
        netActiveWindow,
        netCurrentDesktop,
        netWmDesktop,
        netWmPid,
        netWmWindowType,
        netWmWindowTypeDesktop,
        netWmWindowTypeDock,
        netWmWindowTypeNormal,
        netWmUserTime,
        netWmUserTimeWindow,
        wmState,
        wmProtocols,
        wmTakeFocus,
        netWmState,
        netWmStateSkipTaskbar,
        netWmIcon,
        gtkApplicationId,
        kdeNetWmDesktopFile,
        utf8String,
        xsettingsSettings,
        count
    };

    // None when no display can be reached.
    static std::unique_ptr<X11Desktop> connect();
    ~X11Desktop();

    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(Atom which) const { return atoms_[static_cast<std::size_t>(which)]; }

    // The window manager announces the hint in _NET_SUPPORTED.
    bool supports(Atom hint);
    // Managed client windows, topmost first; none when the list cannot be read.
    std::optional<std::vector<xcb_window_t>> clientsTopmostFirst();
    // Managed client windows in the order they were first mapped.
    std::optional<std::vector<xcb_window_t>> clientsOldestFirst();
    std::optional<xcb_window_t> activeWindow();
    // The local process that owns each window; none for remote or unknown owners.
    std::vector<std::optional<pid_t>> owners(const std::vector<xcb_window_t>& windows);
    // The managed windows of a process, topmost first.
    std::optional<std::vector<xcb_window_t>> windowsOf(pid_t pid);

    std::optional<WindowRole> role(xcb_window_t window);
    // Not transient, and typed NORMAL or untyped.
    bool isNormalTopLevel(xcb_window_t window);
    // From ICCCM WM_STATE: true for Iconic, false for Normal, none otherwise.
    std::optional<bool> isMinimized(xcb_window_t window);
    std::optional<std::uint32_t> userTime(xcb_window_t window);
    // ICCCM: WM_HINTS says the window takes no input and WM_PROTOCOLS lacks WM_TAKE_FOCUS.
    bool refusesFocus(xcb_window_t window);
    // _NET_WM_DESKTOP of a window, _NET_CURRENT_DESKTOP of the screen.
    std::optional<std::uint32_t> desktopOf(xcb_window_t window);
    std::optional<std::uint32_t> currentDesktop();
    // _NET_WM_STATE holds _NET_WM_STATE_SKIP_TASKBAR.
    bool skipsTaskbar(xcb_window_t window);
    // The raw _NET_WM_ICON cardinals; none when unset, unreadable, longer than maxCardinals
    // or when its first icon's sides are 0 or above kMaxWindowIconSide (nothing after it
    // could be used). Both are told by a first read of the length and the first header, so
    // a refused icon costs a few bytes of transfer whatever its size.
    std::optional<std::vector<std::uint32_t>> windowIcon(xcb_window_t window, std::uint32_t maxCardinals);
    // The desktop's published settings (_XSETTINGS_SETTINGS of the _XSETTINGS_S<screen>
    // owner); none without a settings manager.
    std::optional<QByteArray> xsettings();

    // What property reads have cost on this connection so far.
    struct PropertyTraffic {
        std::uint64_t reads = 0;
        std::uint64_t bytes = 0;  // of values transferred
    };
    const PropertyTraffic& propertyTraffic() const { return traffic_; }
    // A text property as its bytes, of the given type; none when unset or longer than maxBytes.
    std::optional<std::string> text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes);

    // Asks for PropertyNotify events of the window on this connection.
    void watchProperties(xcb_window_t window);

    // _NET_ACTIVE_WINDOW as a pager would send it.
    void requestActivation(xcb_window_t window);
    // Maps the window and waits for the answer; false on an error.
    bool map(xcb_window_t window);

private:
    X11Desktop(xcb_connection_t* connection, xcb_window_t root, int screenNumber);

    XcbReply<xcb_get_property_reply_t> getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                   std::uint32_t offset, std::uint32_t longs);

    struct Property {
        xcb_atom_t type = XCB_NONE;  // XCB_NONE: the property is not set
        std::vector<std::uint8_t> bytes;
    };
    // None on an error, a format other than the one asked for, or a value longer than
    // maxUnits of that format.
    std::optional<Property> readProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                                         std::uint32_t maxUnits);
    std::optional<std::vector<std::uint32_t>> readList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                       std::uint32_t maxItems);
    std::optional<std::uint32_t> readCardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    std::optional<pid_t> pidFromWindowProperties(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int screenNumber_;
    PropertyTraffic traffic_;
    std::array<xcb_atom_t, static_cast<std::size_t>(Atom::count)> atoms_{};
    bool hasResourceExtension_ = false;
    std::string hostName_;
};

}  // namespace platform::x11
