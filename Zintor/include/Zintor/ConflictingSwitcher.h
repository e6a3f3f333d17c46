#pragma once

#include <platform/DesktopSession.h>
#include <platform/UserProcesses.h>

#include <QLatin1String>
#include <QString>

#include <optional>

namespace Zintor {

// The bundle folder name of the other Super-Tab switcher: both would act on the same keys.
inline constexpr auto conflictingBundleName = "Brevox.app";

// Whether a component of the path ends in ".app" (in any case): only such an executable can
// belong to a bundle, so nothing else of its process needs reading.
bool mayBelongToBundle(const QString& executable);

// The name to publish when the executable is the conflicting switcher's: its bundle's
// CFBundleName, else the bundle folder's name without ".app", so that a match always has a
// name. None for any other executable. The bundle's folder name is the switcher's; tests that
// run bundles of their own name another, so that no other process on the machine takes theirs
// for the switcher.
std::optional<QString> conflictingSwitcherName(const QString& executable,
                                               QLatin1String bundleName = QLatin1String(conflictingBundleName));

// Looks for the conflicting switcher among this user's running processes on this desktop
// (another display's or another login's does not meet our keys). Each process is examined
// when it is new, so a look when nothing started costs next to nothing.
class ConflictingSwitcherScan {
public:
    explicit ConflictingSwitcherScan(QLatin1String bundleName = QLatin1String(conflictingBundleName),
                                     platform::DesktopSession desktop = platform::DesktopSession::ofThisProcess());

    // The name of the oldest one running now; none when none runs.
    std::optional<QString> find();

private:
    platform::UserProcessWatch processes_;
};

}  // namespace Zintor
