/*
 * Keeps a flag for whether the desktop wants animations, read from the property that the owner of
 * the screen's XSETTINGS selection publishes. Construction finds the owner, reads the flag and
 * reports it once. After that a native event filter on the toolkit's connection reacts to a
 * changed property, a destroyed owner or a newly announced one, and each leads through update() to
 * a fresh read. The callback then runs only when the flag differs from before.
 */
#include <platform/DesktopAnimations.h>

#include <platform/x11/XSettings.h>

#include "ToolkitConnection.h"
#include "XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <string>

namespace platform {
namespace {

using x11::internAtom;
using x11::owned;
using x11::selectionOwner;

// The settings property comes from another client: larger than this, it is not read.
constexpr std::uint32_t maxSettingsBytes = 256 * 1024;

// Adds to the events this client hears from the window, keeping what it, and so the toolkit
// on the same connection, already asked for.
void listenTo(xcb_connection_t* connection, xcb_window_t window, std::uint32_t events)
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) {
        return;
    }
    // Setting an event mask replaces this client's earlier one for the window, hence the union.
    // With property changes (0x400000) already selected, adding structure events (0x20000) gives
    // 0x420000; sending 0x20000 alone would silence the property events.
    const std::uint32_t mask = attributes->your_event_mask | events;
    if (mask != attributes->your_event_mask) {
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
        // No reply is awaited, so without the flush the request could sit in the output buffer.
        xcb_flush(connection);
    }
}

class X11DesktopAnimations final : public DesktopAnimations, public QAbstractNativeEventFilter {
public:
    X11DesktopAnimations(xcb_connection_t* connection, xcb_window_t root, int screenNumber, Changed changed)
        : connection_(connection), root_(root), changed_(std::move(changed))
    {
        selection_ = internAtom(connection_, "_XSETTINGS_S" + std::to_string(screenNumber));
        settings_ = internAtom(connection_, "_XSETTINGS_SETTINGS");
        manager_ = internAtom(connection_, "MANAGER");
        // A settings manager that starts later announces itself to the root window.
        listenTo(connection_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
        // Looking for the owner after listening to the root leaves no gap: a manager that starts
        // in between is either found here or heard through its announcement.
        findOwner();
        read();
        if (changed_) {
            // Runs inside the constructor, so the callback gets the first value before the caller
            // holds the object.
            changed_(enabled_);
        }
    }

    ~X11DesktopAnimations() override
    {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }

    bool enabled() const override { return enabled_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as manager announcements are. A client
        // message then arrives as 161, and masking gives the 33 that the case expects.
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (owner_ != XCB_WINDOW_NONE && property->window == owner_ && property->atom == settings_) {
                update();
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (owner_ != XCB_WINDOW_NONE &&
                reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == owner_) {
                // The owner is cleared before update(), so read() falls back to animations on; if
                // they were off, that is reported as a change.
                owner_ = XCB_WINDOW_NONE;
                update();
            }
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // The second data word names the selection that was taken. Managers of other
            // selections or screens send the same message type and are passed over.
            if (client->window == root_ && client->type == manager_ && client->format == 32 &&
                client->data.data32[1] == selection_) {
                findOwner();
                update();
            }
            break;
        }
        default:
            break;
        }
        // The toolkit handles these events too.
        return false;
    }

private:
    void findOwner()
    {
        owner_ = selectionOwner(connection_, selection_);
        if (owner_ != XCB_WINDOW_NONE) {
            // Selecting events before the property is read means a change made after the read
            // still arrives as an event.
            listenTo(connection_, owner_, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        }
    }

    // What the owner publishes now; animations stay on when it says nothing readable.
    void read()
    {
        enabled_ = true;
        if (owner_ == XCB_WINDOW_NONE || settings_ == XCB_ATOM_NONE) {
            return;
        }
        // The length is counted in units of four bytes, so 262144 bytes are asked for as 65536.
        // Anything left over shows in bytes_after, and the whole property is then refused instead
        // of being parsed in part.
        const auto reply = owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, owner_, settings_, settings_, 0, maxSettingsBytes / 4),
            nullptr));
        if (!reply || reply->format != 8 || reply->bytes_after != 0) {
            return;
        }
        const QByteArray data(static_cast<const char*>(xcb_get_property_value(reply.get())),
                              xcb_get_property_value_length(reply.get()));
        if (const auto value = xsettingsInteger(data, "Gtk/EnableAnimations")) {
            enabled_ = *value != 0;
        }
    }

    void update()
    {
        // Saved first because read() resets the flag to true before it looks. Changes to other
        // settings in the same property end here without a callback.
        const bool before = enabled_;
        read();
        if (enabled_ != before && changed_) {
            changed_(enabled_);
        }
    }

    // Belongs to the toolkit and is not closed here.
    xcb_connection_t* connection_;
    xcb_window_t root_;
    Changed changed_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t settings_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    bool enabled_ = true;
};

}  // namespace

std::unique_ptr<DesktopAnimations> followDesktopAnimations(DesktopAnimations::Changed changed)
{
    xcb_connection_t* connection = x11::toolkitConnection();
    // The application object is required because the constructor installs its event filter on it.
    if (!connection || !QCoreApplication::instance()) {
        return nullptr;
    }
    const int screenNumber = x11::toolkitScreenNumber();
    const xcb_screen_t* screen = x11::screenOf(connection, screenNumber);
    if (!screen) {
        return nullptr;
    }
    return std::make_unique<X11DesktopAnimations>(connection, screen->root, screenNumber, std::move(changed));
}

}  // namespace platform
