#pragma once

#include "platform/DesktopEntryIndex.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// The key an application's icon is cached under. Pid and launch date make a relaunched
// application a new key; two keys are equal only when every field is, an absent field
// equalling only an absent one.
struct ApplicationIconIdentity {
    std::int32_t pid = 0;
    std::optional<QDateTime> launchDate;  // the process's start time
    std::optional<QString> bundleURL;  // path of the desktop entry
    std::optional<QString> executableURL;  // path of /proc/<pid>/exe
    std::optional<QString> bundleIdentifier;  // desktop file id, else application id or WM_CLASS class

    bool operator==(const ApplicationIconIdentity&) const = default;
};

size_t qHash(const ApplicationIconIdentity& identity, size_t seed = 0) noexcept;

// Built from what the workspace read once when it first saw the process (launch date and
// executable from /proc, the matched entry, the window's names): no disk access, so it
// may run for every application each time a switch opens. Empty strings count as absent.
ApplicationIconIdentity makeApplicationIconIdentity(std::int32_t pid, const std::optional<QDateTime>& launchDate,
                                                    const QString& executablePath,
                                                    const std::optional<DesktopEntry>& entry,
                                                    const WindowIdentification& window);

}  // namespace platform

template <> struct std::hash<platform::ApplicationIconIdentity> {
    std::size_t operator()(const platform::ApplicationIconIdentity& identity) const noexcept
    {
        return platform::qHash(identity);
    }
};
