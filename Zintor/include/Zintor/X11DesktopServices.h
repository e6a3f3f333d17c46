#pragma once

#include <Zintor/DesktopServices.h>

#include <memory>
#include <string>

struct xcb_connection_t;

namespace Zintor {

// The desktop services of the X11 session in $DISPLAY, as the application uses them. Needs
// the Qt application object; main thread only. Throws std::runtime_error naming what the
// display lacks.
class X11DesktopServices {
public:
    // The key guard executable is the one shipped beside the running one, and the settings
    // are the user's standard ones, unless given.
    explicit X11DesktopServices(const std::string& keyGuard = platform::keyGuardBesideExecutable(),
                                std::shared_ptr<platform::DefaultsStore> defaults = {});
    ~X11DesktopServices();
    X11DesktopServices(const X11DesktopServices&) = delete;
    X11DesktopServices& operator=(const X11DesktopServices&) = delete;

    // The bundle over these services; once, since the key source is handed over.
    DesktopServices services();
    platform::Workspace& workspace();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace Zintor
