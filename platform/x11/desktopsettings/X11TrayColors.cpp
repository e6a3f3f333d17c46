/*
 * Reads the foreground colour that the system tray publishes, and tells a listener when a new tray
 * takes over. Each colour query opens its own short X connection, finds the owner of the screen's
 * tray selection and reads that window's property. The watcher instead filters the application's
 * native events for the announcement and passes it on through the event loop, where the listener
 * can query the colour again.
 */
#include <platform/TrayColors.h>

#include "XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <string>

namespace platform {
namespace {

using x11::internAtom;
using x11::owned;
using x11::selectionOwner;

std::string traySelectionName(int screenNumber)
{
    return "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
}

std::optional<QColor> foregroundOfTray(xcb_connection_t* connection, int screenNumber)
{
    const xcb_atom_t selection = internAtom(connection, traySelectionName(screenNumber));
    const xcb_atom_t colors = internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
    // internAtom() creates missing names, so an absent atom means the server did not answer, not
    // that no tray exists.
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t owner = selectionOwner(connection, selection);
    if (owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Foreground, error, warning and success, red, green and blue each: only the first three
    // values are needed, and nothing more is fetched.
    const auto property = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, owner, colors, XCB_ATOM_CARDINAL, 0, 3), nullptr));
    // The length is in bytes: three values of four bytes make 12, so a property with two values
    // gives 8 and is refused.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 12)
        return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    // Each channel is 16 bits wide; anything above is not a colour.
    for (int channel = 0; channel < 3; ++channel) {
        if (values[channel] > 0xffff)
            return std::nullopt;
    }
    // The channels are passed at full 16-bit width, so 65535 is full intensity; alpha is left at
    // its opaque default.
    return QColor::fromRgba64(static_cast<quint16>(values[0]), static_cast<quint16>(values[1]),
                              static_cast<quint16>(values[2]));
}

// The MANAGER message a new owner of the tray selection sends to the root window.
class NewTrayFilter final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit NewTrayFilter(std::function<void()> onNewTray) : onNewTray_(std::move(onNewTray))
    {
        // Atoms are the same for all clients of a server, so the numbers learned on this brief
        // connection also match events on the toolkit's. If the display cannot be reached they
        // stay empty, and the filter ignores everything.
        if (const std::optional<x11::XcbDisplay> display = x11::connectToDisplay()) {
            manager_ = internAtom(display->connection, "MANAGER");
            selection_ = internAtom(display->connection, traySelectionName(display->screenNumber));
            xcb_disconnect(display->connection);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~NewTrayFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || manager_ == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // Other managers announce themselves with the same message type, so the selection in the
        // second word decides. The queued call is tied to this object, and Qt drops it if the
        // object is destroyed first.
        if (client->type == manager_ && client->format == 32 && client->data.data32[1] == selection_) {
            // After the toolkit has seen it too: the tray's colours are set before it announces.
            QMetaObject::invokeMethod(
                this, [this] { onNewTray_(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> onNewTray_;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

}  // namespace

// The application object must exist when this is called and still exist when the returned watcher
// is destroyed. Destroying the watcher ends the notifications.
std::unique_ptr<QObject> watchForNewTray(std::function<void()> onNewTray)
{
    return std::make_unique<NewTrayFilter>(std::move(onNewTray));
}

std::optional<QColor> trayForegroundColor()
{
    const std::optional<x11::XcbDisplay> display = x11::connectToDisplay();
    if (!display)
        return std::nullopt;
    // The colour is a plain value, so it outlives the connection closed next.
    std::optional<QColor> color = foregroundOfTray(display->connection, display->screenNumber);
    xcb_disconnect(display->connection);
    return color;
}

}  // namespace platform
