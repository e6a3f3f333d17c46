#pragma once

#include <functional>
#include <memory>

namespace platform {

// Follows whether the desktop wants animations: the XSETTINGS integer
// "Gtk/EnableAnimations" (GTK's gtk-enable-animations), on the toolkit's own X connection.
// Without a settings manager, or with one that does not say, animations are wanted.
// Main thread only.
class DesktopAnimations {
public:
    using Changed = std::function<void(bool enabled)>;

    virtual ~DesktopAnimations() = default;

    virtual bool enabled() const = 0;
};

// Calls changed with the current value at once, and again whenever it changes, for as long
// as the result lives; null without an X11 display.
std::unique_ptr<DesktopAnimations> followDesktopAnimations(DesktopAnimations::Changed changed);

}  // namespace platform
