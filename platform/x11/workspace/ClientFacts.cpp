/*
 * Sorts windows by owning process, picks the front window and splits a WM_CLASS value. It sends no
 * X requests itself; frontWindow() gets what it needs through factsOf.
 */
#include "ClientFacts.h"

#include <algorithm>
#include <string_view>

namespace platform::x11 {

std::vector<ApplicationWindows> groupClientsByOwner(const std::vector<ClientFacts>& clients)
{
    std::vector<ApplicationWindows> applications;
    for (const ClientFacts& client : clients) {
        if (!client.owner || *client.owner <= 0)
            continue;
        auto application = std::find_if(applications.begin(), applications.end(),
                                        [&](const ApplicationWindows& a) { return a.pid == *client.owner; });
        if (application == applications.end())
            application = applications.insert(applications.end(),
                                              ApplicationWindows{*client.owner, {}, ActivationPolicy::accessory});
        application->windows.push_back(client.window);
        // One such window is enough to make the application regular, and later windows never turn
        // it back.
        if (client.normalTopLevel && !client.skipsTaskbar)
            application->policy = ActivationPolicy::regular;
    }
    return applications;
}

// Only a window that refuses focus can displace the active one. With 9 stacked above the active 7,
// the result is 9 if it refuses focus and 7 if it does not.
std::optional<std::uint32_t> frontWindow(std::optional<std::uint32_t> active,
                                         const std::vector<std::uint32_t>& clientsTopmostFirst,
                                         std::optional<std::uint32_t> currentDesktop,
                                         const std::function<std::optional<ClientFacts>(std::uint32_t)>& factsOf)
{
    for (std::uint32_t window : clientsTopmostFirst) {
        if (window == active)
            return active;
        const auto facts = factsOf(window);
        if (!facts || !facts->normalTopLevel || facts->minimized)
            continue;
        // A window is skipped only when both desktops are known and differ.
        if (facts->desktop && currentDesktop && *facts->desktop != allDesktops && *facts->desktop != *currentDesktop)
            continue;
        return facts->refusesFocus ? std::optional(window) : active;
    }
    return active;
}

void parseWmClass(const std::string& bytes, QString& instance, QString& className)
{
    // Without a NUL, find() gives npos and min() the full size, so all bytes are the instance and
    // the class stays empty.
    const auto instanceEnd = std::min(bytes.find('\0'), bytes.size());
    instance = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(instanceEnd));
    className.clear();
    if (instanceEnd < bytes.size()) {
        const std::string_view rest = std::string_view(bytes).substr(instanceEnd + 1);
        const auto classEnd = std::min(rest.find('\0'), rest.size());
        className = QString::fromLatin1(rest.data(), static_cast<qsizetype>(classEnd));
    }
}

}  // namespace platform::x11
