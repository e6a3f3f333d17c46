/*
 * Creates the X11 and desktop implementations behind the application's service interfaces, owns
 * them in one Parts object and lends them out as a DesktopServices. A missing display, window
 * server, workspace or window access ends construction with an exception. This object must outlive
 * the users of the references it lends.
 */
#include <Zintor/X11DesktopServices.h>

#include <platform/DesktopAnimations.h>
#include <platform/LocalInstanceRegistry.h>
#include <platform/QtAppearanceApplier.h>
#include <platform/QtScheduler.h>
#include <platform/StandardDefaults.h>
#include <platform/x11/X11Connection.h>
#include <platform/x11/X11KeyboardLayout.h>
#include <platform/x11/X11Workspace.h>
#include <platform/XdgAutostartLoginItem.h>

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <stdexcept>

namespace Zintor {
namespace {

platform::X11Connection connectOrThrow()
{
    platform::X11Connection connection = platform::connectToX11Display();
    if (!connection) {
        throw std::runtime_error("no X11 display");
    }
    return connection;
}

// Turns a factory's null result into an exception, so the members made through it can be
// dereferenced later without a check.
template <typename T> std::unique_ptr<T> present(std::unique_ptr<T> made, const char* what)
{
    if (!made) {
        throw std::runtime_error(what);
    }
    return made;
}

}  // namespace

// Members are built in the order declared here, not in the order of the constructor's list. The
// connection comes before the layout that uses its raw pointer and is destroyed after it; without
// a display, construction stops before the key source is made.
struct X11DesktopServices::Parts {
    // A null settings store selects the standard one.
    Parts(const std::string& keyGuard, std::shared_ptr<platform::DefaultsStore> settings)
        : keySource(platform::makeKeyEventThread(keyGuard)),
          defaults(settings ? std::move(settings) : platform::standardDefaults())
    {}

    platform::X11Connection layoutConnection{connectOrThrow()};
    platform::X11KeyboardLayout layout{layoutConnection.get()};
    platform::QtScheduler scheduler;
    std::unique_ptr<platform::WindowServer> windowServer{
        present(platform::makeX11WindowServer(), "no X11 window server")};
    std::unique_ptr<platform::Workspace> workspace{present(platform::makeX11Workspace(), "no X11 workspace")};
    std::unique_ptr<platform::WindowAccess> windowAccess{
        present(platform::makeX11WindowAccess(), "no X11 window access")};
    platform::QtAppearanceApplier appearanceApplier;
    platform::XdgAutostartLoginItem loginItem = platform::XdgAutostartLoginItem::forThisProcess();
    std::unique_ptr<platform::AccessibilityTrust> trust = platform::makeX11AccessibilityTrust();
    platform::LocalInstanceRegistry instanceRegistry{QStringLiteral("com.corvane.zintor")};
    std::unique_ptr<platform::KeyEventThread> keySource;
    std::shared_ptr<platform::DefaultsStore> defaults;
    // Controls leave out their movement while the desktop asks for no animations.
    std::unique_ptr<platform::DesktopAnimations> animations{
        platform::followDesktopAnimations([](bool enabled) { OrvelAppAppearance::setReduceMotion(!enabled); })};
};

X11DesktopServices::X11DesktopServices(const std::string& keyGuard, std::shared_ptr<platform::DefaultsStore> defaults)
    : parts_(std::make_unique<Parts>(keyGuard, std::move(defaults)))
{}

platform::Workspace& X11DesktopServices::workspace()
{
    return *parts_->workspace;
}

// Defined here because destroying parts_ needs the complete Parts type.
X11DesktopServices::~X11DesktopServices() = default;

// Call it once: the key source is moved out, so a second call would hand over a null one. The
// other parts stay owned here, except the defaults store, which is shared.
DesktopServices X11DesktopServices::services()
{
    return DesktopServices{
        *parts_->workspace,
        *parts_->windowServer,
        *parts_->windowAccess,
        std::move(parts_->keySource),
        parts_->layout,
        [](std::function<void()> task) {
            // Queued even when called on the main thread, so the task runs in a later pass of the
            // event loop, on the application object's thread. That object must exist by then.
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        },
        parts_->scheduler,
        parts_->appearanceApplier,
        parts_->loginItem,
        *parts_->trust,
        parts_->instanceRegistry,
        parts_->defaults,
    };
}

}  // namespace Zintor
