#pragma once

#include <platform/RunningApplication.h>

#include <QString>

#include <sys/types.h>

#include <cstdint>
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
};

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

// WM_CLASS is two NUL-terminated Latin-1 strings, instance then class; a missing
// terminator or a missing class is tolerated.
void parseWmClass(const std::string& bytes, QString& instance, QString& className);

}  // namespace platform::x11
