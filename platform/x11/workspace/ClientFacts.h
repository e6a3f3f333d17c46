#pragma once

#include <platform/RunningApplication.h>

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// What the workspace knows about one managed client window.
struct ClientFacts {
    std::uint32_t window = 0;
    std::optional<pid_t> owner;  // the local process that owns it; none for remote or unknown
    bool normalTopLevel = false;  // not transient, typed NORMAL or untyped
    bool skipsTaskbar = false;
    // Never takes the keyboard focus (ICCCM input hint false, no WM_TAKE_FOCUS): clocks,
    // load meters. Such a program comes to the front by being raised.
    bool refusesFocus = false;
    bool minimized = false;  // WM_STATE Iconic
    std::optional<std::uint32_t> desktop;  // _NET_WM_DESKTOP; allDesktops for sticky windows
};

inline constexpr std::uint32_t allDesktops = 0xffffffff;

// The windows of one local process, in client-list order.
struct ApplicationWindows {
    pid_t pid = 0;
    std::vector<std::uint32_t> windows;
    ActivationPolicy policy = ActivationPolicy::accessory;
};

// Groups clients by owning process, in the order each owner first appears; clients
// without a local owner belong to no application. An application is regular when one of
// its windows is a normal top-level that does not ask to be left out of the taskbar: the
// windows a user switches between. Panels, docks and programs showing only dialogs or
// utility windows are accessory.
std::vector<ApplicationWindows> groupClientsByOwner(const std::vector<ClientFacts>& clients);

// The window in front of the user: the active window, unless the topmost normal window
// shown on the current desktop never takes the focus; then that one, which was raised
// above whatever has the focus. factsOf gives none for a window it does not know.
std::optional<std::uint32_t> frontWindow(std::optional<std::uint32_t> active,
                                         const std::vector<std::uint32_t>& clientsTopmostFirst,
                                         std::optional<std::uint32_t> currentDesktop,
                                         const std::function<std::optional<ClientFacts>(std::uint32_t)>& factsOf);

// WM_CLASS is two NUL-terminated Latin-1 strings, instance then class; a missing
// terminator or a missing class is tolerated.
void parseWmClass(const std::string& bytes, QString& instance, QString& className);

}  // namespace platform::x11
