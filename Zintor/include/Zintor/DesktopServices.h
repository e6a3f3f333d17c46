#pragma once

#include <Zintor/KeyboardTap.h>

#include <platform/AccessibilityTrust.h>
#include <platform/AppearanceApplier.h>
#include <platform/DefaultsStore.h>
#include <platform/InstanceRegistry.h>
#include <platform/KeySource.h>
#include <platform/KeyboardLayoutSource.h>
#include <platform/LoginItem.h>
#include <platform/Scheduler.h>
#include <platform/WindowAccess.h>
#include <platform/WindowServer.h>
#include <platform/Workspace.h>

#include <QStringList>

#include <memory>

namespace Zintor {

// Everything the application asks of the desktop, in one bundle: the X11 session for the
// application, the simulated desktop for tests. The referenced services must outlive the
// application controller built over them.
struct DesktopServices {
    platform::Workspace& workspace;
    platform::WindowServer& windowServer;
    platform::WindowAccess& windowAccess;
    // Taken over by the keyboard tap.
    std::unique_ptr<platform::KeyEventThread> keySource;
    platform::KeyboardLayoutSource& keyboardLayout;
    // Runs a keyboard-thread delivery on the main thread.
    KeyboardTap::MainQueue mainQueue;
    platform::Scheduler& scheduler;
    platform::AppearanceApplier& appearanceApplier;
    platform::LoginItem& loginItem;
    platform::AccessibilityTrust& trust;
    platform::InstanceRegistry& instanceRegistry;
    // The user's standard settings store.
    std::shared_ptr<platform::DefaultsStore> standardDefaults;
};

// How this process was started: its arguments (the program first, the login mark already
// taken out) and whether the login item started it.
struct LaunchContext {
    QStringList arguments;
    bool launchedAsLoginItem = false;
};

}  // namespace Zintor
