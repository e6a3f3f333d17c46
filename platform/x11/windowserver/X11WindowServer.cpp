/*
 * Answers questions about windows over an X connection of its own and reports changes of the
 * current desktop. Property events on the root window reach readEvents() through a socket
 * notifier. A query that waits for its reply also queues a readEvents(), so a running Qt event
 * loop is needed for both paths. Surfaces are the exception: they are made on the toolkit's
 * connection.
 */
#include <platform/WindowServer.h>

#include "X11WindowSurface.h"
#include "XcbConnection.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

using x11::XcbReply;

using x11::internAtom;

// Its own connection, so that watching the root window never disturbs the toolkit's.
class X11WindowServer final : public WindowServer {
public:
    // Takes over the connection, which the destructor closes. The flush is needed because the
    // notifier only reacts to incoming data and would leave the event request unsent.
    X11WindowServer(xcb_connection_t* connection, xcb_window_t root, int screenNumber)
        : connection_(connection), root_(root)
    {
        currentDesktop_ = internAtom(connection_, "_NET_CURRENT_DESKTOP");
        compositorSelection_ = internAtom(connection_, "_NET_WM_CM_S" + std::to_string(screenNumber));
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    }

    ~X11WindowServer() override
    {
        // The notifier goes first: it watches the connection's descriptor and is the context of
        // the queued readEvents() calls, which Qt drops along with it.
        notifier_.reset();
        xcb_disconnect(connection_);
    }

    bool hasCompositor() override
    {
        if (compositorSelection_ == XCB_ATOM_NONE) {
            return false;
        }
        const xcb_window_t owner = x11::selectionOwner(connection_, compositorSelection_);
        readQueuedEventsLater();
        return owner != XCB_WINDOW_NONE;
    }

    bool isOnScreen(WindowId window) override
    {
        // X window ids have 32 bits; the cast below would cut a wider one down to the id of some
        // other window.
        if (window == 0 || window > 0xffffffffu) {
            return false;
        }
        const XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window)), nullptr));
        readQueuedEventsLater();
        // Viewable means mapped with every ancestor mapped; other windows may still cover it. A
        // window that is gone gives no reply and counts as not on screen.
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void setSpaceChangeHandler(std::function<void()> handler) override { spaceChangeHandler_ = std::move(handler); }

    std::unique_ptr<WindowSurface> makeSurface(WindowId window) override
    {
        const auto* toolkit = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!toolkit || window == 0 || window > 0xffffffffu)
            return nullptr;
        return x11::makeBackgroundSurface(toolkit->connection(), static_cast<xcb_window_t>(window));
    }

private:
    // Waiting for a reply may have read events off the socket; the notifier will not
    // fire for those, so they are picked up on the next turn of the loop.
    void readQueuedEventsLater()
    {
        QMetaObject::invokeMethod(
            notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    }

    void readEvents()
    {
        bool desktopChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The mask drops the bit that marks events sent by a client: 0x9c becomes 0x1c, which
            // is PropertyNotify.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                desktopChanged |= property->window == root_ && property->atom == currentDesktop_;
            }
            std::free(event);
        }
        // Called once the queue is empty, and once only, however many desktop changes were in it.
        if (desktopChanged && spaceChangeHandler_) {
            spaceChangeHandler_();
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t currentDesktop_ = XCB_ATOM_NONE;
    xcb_atom_t compositorSelection_ = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> spaceChangeHandler_;
};

}  // namespace

std::unique_ptr<WindowServer> makeX11WindowServer()
{
    const auto display = x11::connectToDisplay();
    if (!display) {
        return nullptr;
    }
    return std::make_unique<X11WindowServer>(display->connection, display->screen->root, display->screenNumber);
}

}  // namespace platform
