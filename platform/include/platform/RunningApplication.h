#pragma once

#include <platform/ApplicationIconIdentity.h>

#include <QImage>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// How an application takes part in switching. Only regular applications are switched to;
// accessory and prohibited ones (panels, docks, daemons with a window or two) are not.
enum class ActivationPolicy { regular, accessory, prohibited };

// One running application, named by its process id. The handle keeps what identifies the
// process beyond its pid (on Linux its start time), so a pid reused by a later process
// reads as terminated rather than as the old application.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    virtual pid_t processIdentifier() const = 0;
    virtual bool isTerminated() const = 0;
    virtual bool isActive() const = 0;
    virtual bool isHidden() const = 0;
    virtual void unhide() = 0;
    // Asks the desktop to bring the application to the front; false when the request
    // was refused or cannot be made at all.
    virtual bool activate() = 0;
    // Where the application can be opened from again through the workspace; none when
    // it cannot be opened that way.
    virtual std::optional<std::string> bundleLocator() const = 0;

    virtual ActivationPolicy activationPolicy() const = 0;
    // The name the desktop shows for it; empty when none is known.
    virtual QString localizedName() const = 0;
    // What its icon is cached under. Read from what the handle already knows: no disk access.
    virtual ApplicationIconIdentity iconIdentity() const = 0;
    // The application's own icon (on X11 its window icon); null when it has none.
    virtual QImage icon() const = 0;
};

}  // namespace platform
