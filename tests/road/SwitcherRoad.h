#pragma once

#include <Zintor/KeyboardTap.h>
#include <ZintorCore/ApplicationSwitcherController.h>
#include <ZintorCore/SwitcherPanel.h>

#include <platform/QtScheduler.h>
#include <platform/WindowAccess.h>
#include <platform/WindowServer.h>
#include <platform/Workspace.h>
#include <platform/X11KeyboardLayout.h>

#include <xcb/xcb.h>

#include <memory>

namespace pellix::testing {

// The switcher's main road wired as the application wires it: the global keyboard tap
// hands its actions to the controller on the main thread, the controller drives the panel
// and activates through the X11 workspace, and a dismissal lets the keyboard go.
// Needs a QApplication and a display; main thread only.
class SwitcherRoad {
public:
    SwitcherRoad();
    ~SwitcherRoad();
    SwitcherRoad(const SwitcherRoad&) = delete;
    SwitcherRoad& operator=(const SwitcherRoad&) = delete;

    // Installs the tap and the workspace observers; false when the tap is refused.
    bool start();

    // No switch open, no input on its way, and the tap holds the keyboard no longer.
    bool isIdle() const;

    ZintorCore::ApplicationSwitcherController& controller() { return *controller_; }
    ZintorCore::SwitcherPanel& panel() { return *panel_; }
    platform::Workspace& workspace() { return *workspace_; }
    Zintor::KeyboardTap& tap() { return *tap_; }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> layoutConnection_;
    platform::X11KeyboardLayout layout_;
    platform::QtScheduler scheduler_;
    std::unique_ptr<platform::WindowServer> windowServer_;
    std::unique_ptr<platform::Workspace> workspace_;
    std::unique_ptr<platform::WindowAccess> windowAccess_;
    std::unique_ptr<ZintorCore::SwitcherPanel> panel_;
    std::unique_ptr<ZintorCore::ApplicationSwitcherController> controller_;
    std::unique_ptr<Zintor::KeyboardTap> tap_;
};

}  // namespace pellix::testing
