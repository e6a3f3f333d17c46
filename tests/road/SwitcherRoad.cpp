/*
 * Wires a key tap, a switcher controller and its panel together on a live X display. Input goes
 * from the tap to the controller, and a dismissal goes back from the controller to the tap. Tasks
 * from the tap run through the Qt event loop, so the application object must exist first and its
 * loop must run. Construction throws if the display or an X11 service is unavailable.
 */
#include "SwitcherRoad.h"

#include <platform/KeySource.h>
#include <platform/X11Workspace.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QStyleHints>

#include <stdexcept>

namespace pellix::testing {
namespace {

xcb_connection_t* connectOrThrow()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a non-null object even on failure, so the failed connection must still
    // be disconnected before the throw.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("no X display");
    }
    return connection;
}

template <typename T>
std::unique_ptr<T> present(std::unique_ptr<T> made, const char* what)
{
    if (!made)
        throw std::runtime_error(what);
    return made;
}

}  // namespace

SwitcherRoad::SwitcherRoad()
    : layoutConnection_(connectOrThrow()),
      layout_(layoutConnection_.get()),
      windowServer_(present(platform::makeX11WindowServer(), "no X11 window server")),
      workspace_(present(platform::makeX11Workspace(), "no X11 workspace")),
      windowAccess_(present(platform::makeX11WindowAccess(), "no X11 window access"))
{
    panel_ = std::make_unique<ZintorCore::SwitcherPanel>(
        QStringLiteral("Application switcher"), [] { return QColor(0x0a, 0x84, 0xff); }, false,
        [](const QString& text) { return text; }, scheduler_, *windowServer_);
    // Qt gives milliseconds, the callback seconds: 400 becomes 0.4.
    controller_ = std::make_unique<ZintorCore::ApplicationSwitcherController>(
        *panel_, *workspace_, scheduler_, *windowAccess_,
        [] { return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0; });
    tap_ = std::make_unique<Zintor::KeyboardTap>(platform::makeKeyEventThread(PELLIX_KEY_GUARD), layout_,
        [](std::function<void()> task) {
            // Queued even from the application's own thread, so a task never runs inside its
            // caller.
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
        });
    tap_->onInput = [this](const Zintor::KeyboardTap::Action& action) { return controller_->route(action); };
    tap_->isSessionOpen = [this] { return controller_->session().has_value(); };
    tap_->onPointer = [this](QPoint position) { panel_->setPointerPosition(position); };
    controller_->onDismiss = [this] { tap_->sessionDismissed(); };
}

// Members go in reverse: the tap first, so no action reaches a controller being destroyed.
SwitcherRoad::~SwitcherRoad() = default;

bool SwitcherRoad::isIdle() const
{
    // A closed session is not enough: the tap has its own flag and may still hold pending input.
    return !controller_->session() && !tap_->sessionFlag() && tap_->pendingInputCount() == 0;
}

bool SwitcherRoad::start()
{
    controller_->start();
    return tap_->start();
}

}  // namespace pellix::testing
