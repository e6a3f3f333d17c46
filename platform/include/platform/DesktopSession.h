#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <optional>

namespace platform {

// Which desktop a process works on: the X display named in its environment and the login
// session it belongs to. Two processes of one user may sit at different desktops (another
// display, another login); only one at the same desktop meets the same keys.
struct DesktopSession {
    // The display's server part (":0" for ":0.0", "unix:0" and "localhost:0"); none
    // without a DISPLAY.
    std::optional<QByteArray> display;
    // The kernel's login session id; none outside a login session.
    std::optional<QByteArray> loginSession;

    static DesktopSession ofThisProcess();

    // Whether the process works on this desktop. Its environment decides when it can be
    // read: the same display. Otherwise the same login session; and when neither can be
    // told, it counts as here.
    bool includes(pid_t pid) const;
};

// The server a DISPLAY value names, so that spellings of one display compare equal.
QByteArray normalizedDisplay(const QByteArray& display);

}  // namespace platform
