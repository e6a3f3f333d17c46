/*
 * Answers questions about other clients' windows over a single xcb connection. connect() builds
 * the object, and the constructor fills the atom table and decides how owners() will find pids.
 * Window and root questions then go through readProperty, which checks each value, with readList
 * and readCardinal narrowing it to 32-bit items; windowIcon also calls getProperty directly for a
 * short first look. The reads block until the server replies. Results tell "could not be read"
 * (none) from "not set" (an empty list) where the return type leaves room for both.
 */
#include "X11Desktop.h"
#include "XcbConnection.h"

#include <platform/x11/WindowIcon.h>

#include <xcb/res.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform::x11 {
namespace {

// Caps on what another client may make us read.
constexpr std::uint32_t maxListItems = 8192;
constexpr std::uint32_t maxWindowTypes = 64;
constexpr std::uint32_t maxWindowStates = 64;
constexpr std::uint32_t maxProtocols = 64;
// WM_HINTS: flags, then input; the input field counts only with this flag.
constexpr std::uint32_t wmHintsFields = 9;
constexpr std::uint32_t inputHint = 1;
constexpr std::uint32_t maxHostNameBytes = 256;
constexpr std::uint32_t maxXSettingsBytes = 256 * 1024;

// The order must match X11Desktop::Atom: the constructor stores the atom of entry i in atoms_[i],
// and atom() looks it up by the enum's value. For example "_NET_ACTIVE_WINDOW" is entry 3, and so
// is netActiveWindow.
constexpr const char* atomNames[] = {
    "_NET_SUPPORTED",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_USER_TIME",
    "_NET_WM_USER_TIME_WINDOW",
    "WM_STATE",
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_ICON",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "UTF8_STRING",
    "_XSETTINGS_SETTINGS",
};
// Catches a name added on one side only. Two swapped entries would still compile.
static_assert(std::size(atomNames) == static_cast<std::size_t>(X11Desktop::Atom::count));

// ICCCM WM_STATE values.
constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;
// _NET_ACTIVE_WINDOW source indication of a pager, which window managers obey.
constexpr std::uint32_t sourcePager = 2;

// Empty on failure, which makes pidFromWindowProperties answer none for every window.
std::string localHostName()
{
    // The last byte is never offered to gethostname, so the name stays terminated even if it is
    // cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::connect()
{
    const auto display = connectToDisplay();
    if (!display)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it. From here the object owns the
    // connection, and its destructor closes it.
    return std::unique_ptr<X11Desktop>(
        new X11Desktop(display->connection, display->screen->root, display->screenNumber));
}

X11Desktop::X11Desktop(xcb_connection_t* connection, xcb_window_t root, int screenNumber)
    : connection_(connection), root_(root), screenNumber_(screenNumber), hostName_(localHostName())
{
    // All requests go out before the first reply is awaited, so the whole table costs about one
    // round trip instead of one per name. The 0 argument has the server create atoms that do not
    // exist yet.
    xcb_intern_atom_cookie_t cookies[std::size(atomNames)];
    for (std::size_t i = 0; i < std::size(atomNames); ++i)
        cookies[i] =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
    for (std::size_t i = 0; i < std::size(atomNames); ++i) {
        // A failed reply leaves XCB_NONE in the table, and readProperty then answers none for that
        // property without asking the server.
        if (auto reply = owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr)))
            atoms_[i] = reply->atom;
    }
    const auto* extension = xcb_get_extension_data(connection_, &xcb_res_id);
    if (extension && extension->present) {
        // Client ids need version 1.2 of the extension.
        auto version =
            owned(xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
        // 1.2 and 2.0 pass, 1.1 does not. When false, owners() falls back to the properties that
        // the windows set themselves.
        hasResourceExtension_ =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
}

X11Desktop::~X11Desktop()
{
    xcb_disconnect(connection_);
}

// Offset and longs both count 32-bit units, whatever the property's format. The 0 after the
// connection keeps the property in place after the read.
XcbReply<xcb_get_property_reply_t> X11Desktop::getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                           std::uint32_t offset, std::uint32_t longs)
{
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, offset, longs), nullptr));
    // Failed reads count too, since they also cost a round trip; they add no bytes.
    ++traffic_.reads;
    if (reply)
        traffic_.bytes += static_cast<std::uint64_t>(std::max(0, xcb_get_property_value_length(reply.get())));
    return reply;
}

// Has three outcomes: none for a failure or a refused value, a Property of type XCB_NONE when the
// property is not set, and otherwise the bytes. Callers that care about the difference must look
// at the type, because a set property can be empty too.
std::optional<X11Desktop::Property> X11Desktop::readProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                             std::uint8_t format, std::uint32_t maxUnits)
{
    if (property == XCB_NONE)
        return std::nullopt;
    const std::uint32_t unitBytes = format / 8;
    // long_length counts 32-bit units.
    const std::uint32_t longs = (maxUnits * unitBytes + 3) / 4;
    // Rounded up to whole units: 5 items of format 8 ask for (5 + 3) / 4 = 2 units, which is 8
    // bytes.
    auto reply = getProperty(window, property, type, 0, longs);
    if (!reply)
        return std::nullopt;
    Property result;
    if (reply->type == XCB_NONE)
        return result;
    // On a type mismatch the server reports the real type and sends no value. A nonzero
    // bytes_after means that the value is longer than what was asked for; it is refused whole
    // rather than cut.
    if (reply->type != type || reply->format != format || reply->bytes_after != 0)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    // The rounding above can let up to 3 extra bytes through: with maxUnits 5 a 7-byte value
    // arrives complete, with bytes_after 0, and only the value_len test refuses it.
    if (length < 0 || static_cast<std::uint64_t>(length) != std::uint64_t(reply->value_len) * unitBytes ||
        reply->value_len > maxUnits)
        return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    result.type = reply->type;
    result.bytes.assign(data, data + length);
    return result;
}

// An unset property and an empty one both give an empty list; none means that the read failed or
// the value was refused.
std::optional<std::vector<std::uint32_t>> X11Desktop::readList(xcb_window_t window, xcb_atom_t property,
                                                               xcb_atom_t type, std::uint32_t maxItems)
{
    auto value = readProperty(window, property, type, 32, maxItems);
    if (!value)
        return std::nullopt;
    std::vector<std::uint32_t> items(value->bytes.size() / 4);
    // The data pointers of empty vectors may be null, which memcpy does not allow even for a
    // length of 0.
    if (!items.empty())
        std::memcpy(items.data(), value->bytes.data(), items.size() * 4);
    return items;
}

// Merges unset, empty and unreadable into none. A property with two or more items is none as well:
// the cap of 1 leaves bytes_after above 0.
std::optional<std::uint32_t> X11Desktop::readCardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    auto items = readList(window, property, type, 1);
    if (!items || items->empty())
        return std::nullopt;
    return items->front();
}

// Reads the list again on each call, so the answer follows a change of window manager. An
// unreadable list counts as not supported.
bool X11Desktop::supports(Atom hint)
{
    auto supported = readList(root_, atom(Atom::netSupported), XCB_ATOM_ATOM, maxListItems);
    return supported && std::find(supported->begin(), supported->end(), atom(hint)) != supported->end();
}

// When the property is not set, as without a window manager that keeps it, the result is an empty
// list and not none; windowsOf passes both cases on.
std::optional<std::vector<xcb_window_t>> X11Desktop::clientsTopmostFirst()
{
    auto stacking = readList(root_, atom(Atom::netClientListStacking), XCB_ATOM_WINDOW, maxListItems);
    if (!stacking)
        return std::nullopt;
    // The window manager lists them bottom to top.
    std::reverse(stacking->begin(), stacking->end());
    return stacking;
}

std::optional<std::vector<xcb_window_t>> X11Desktop::clientsOldestFirst()
{
    return readList(root_, atom(Atom::netClientList), XCB_ATOM_WINDOW, maxListItems);
}

// The property can hold XCB_NONE when no window has the focus; that becomes none, just like a
// failed read.
std::optional<xcb_window_t> X11Desktop::activeWindow()
{
    auto active = readCardinal(root_, atom(Atom::netActiveWindow), XCB_ATOM_WINDOW);
    if (!active || *active == XCB_NONE)
        return std::nullopt;
    return *active;
}

// The result runs parallel to the input: entry i belongs to windows[i], and windowsOf relies on
// this.
std::vector<std::optional<pid_t>> X11Desktop::owners(const std::vector<xcb_window_t>& windows)
{
    std::vector<std::optional<pid_t>> result(windows.size());
    if (!hasResourceExtension_) {
        for (std::size_t i = 0; i < windows.size(); ++i)
            result[i] = pidFromWindowProperties(windows[i]);
        return result;
    }
    // Ask for all at once, then collect: one round trip however many windows.
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows) {
        // The server takes any resource id here and finds the client it belongs to, so the window
        // itself will do.
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.push_back(xcb_res_query_client_ids(connection_, 1, &spec));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto reply = owned(xcb_res_query_client_ids_reply(connection_, cookies[i], nullptr));
        // A window may have been destroyed since the list was read. Its entry stays none and the
        // others are still collected.
        if (!reply)
            continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
                xcb_res_client_id_value_value_length(it.data) < 1)
                continue;
            const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
            // pid_t is signed: 0xffffffff would turn into -1, and 0 names no process.
            if (pid > 0 && pid <= static_cast<std::uint32_t>(INT_MAX))
                result[i] = static_cast<pid_t>(pid);
        }
        // The server knows every local client's pid: a window without one belongs to a
        // remote client, whatever its properties claim.
    }
    return result;
}

std::optional<pid_t> X11Desktop::pidFromWindowProperties(xcb_window_t window)
{
    // _NET_WM_PID names a process on the machine in WM_CLIENT_MACHINE only.
    auto machine = readProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, maxHostNameBytes);
    if (!machine || machine->type == XCB_NONE || hostName_.empty())
        return std::nullopt;
    std::string name(machine->bytes.begin(), machine->bytes.end());
    // Some clients store the terminating zero as part of the value; without the cut, "box" plus a
    // zero byte would not equal "box".
    if (const auto nul = name.find('\0'); nul != std::string::npos)
        name.resize(nul);
    // The names must match exactly: "box.local" is not "box", and the window then gets no pid.
    if (name != hostName_)
        return std::nullopt;
    auto pid = readCardinal(window, atom(Atom::netWmPid), XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0 || *pid > static_cast<std::uint32_t>(INT_MAX))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

std::optional<std::vector<xcb_window_t>> X11Desktop::windowsOf(pid_t pid)
{
    auto clients = clientsTopmostFirst();
    if (!clients)
        return std::nullopt;
    const auto owner = owners(*clients);
    std::vector<xcb_window_t> windows;
    // An entry without a pid compares unequal to every pid, so windows of unknown owners are left
    // out. The stacking order of the list is kept.
    for (std::size_t i = 0; i < clients->size(); ++i)
        if (owner[i] == pid)
            windows.push_back((*clients)[i]);
    return windows;
}

// Looks through the whole list, so {NORMAL, DOCK} is a dock here, while isNormalTopLevel goes by
// the first entry alone. An unset type gives application; only a failed read gives none.
std::optional<WindowRole> X11Desktop::role(xcb_window_t window)
{
    auto types = readList(window, atom(Atom::netWmWindowType), XCB_ATOM_ATOM, maxWindowTypes);
    if (!types)
        return std::nullopt;
    for (xcb_atom_t type : *types) {
        if (type == atom(Atom::netWmWindowTypeDesktop))
            return WindowRole::desktop;
        if (type == atom(Atom::netWmWindowTypeDock))
            return WindowRole::dock;
    }
    return WindowRole::application;
}

bool X11Desktop::isNormalTopLevel(xcb_window_t window)
{
    // Any value at all makes the window transient, so the type is tested and not the window id. A
    // failed read also answers false.
    auto transientFor = readProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1);
    if (!transientFor || transientFor->type != XCB_NONE)
        return false;
    auto types = readList(window, atom(Atom::netWmWindowType), XCB_ATOM_ATOM, maxWindowTypes);
    if (!types)
        return false;
    // The first type the window manager knows wins; untyped top-levels are normal windows.
    return types->empty() || types->front() == atom(Atom::netWmWindowTypeNormal);
}

std::optional<bool> X11Desktop::isMinimized(xcb_window_t window)
{
    // The property uses its own name as its type. It holds the state and an icon window, so a cap
    // of 1 would refuse a complete value.
    auto state = readList(window, atom(Atom::wmState), atom(Atom::wmState), 2);
    if (!state || state->empty())
        return std::nullopt;
    if (state->front() == iconicState)
        return true;
    if (state->front() == normalState)
        return false;
    return std::nullopt;
}

std::optional<std::uint32_t> X11Desktop::userTime(xcb_window_t window)
{
    // Toolkits may keep the time on a separate, never mapped window.
    xcb_window_t holder = window;
    if (auto timeWindow = readCardinal(window, atom(Atom::netWmUserTimeWindow), XCB_ATOM_WINDOW);
        timeWindow && *timeWindow != XCB_NONE)
        holder = *timeWindow;
    // There is no second try on the window itself when a separate holder has no time set.
    return readCardinal(holder, atom(Atom::netWmUserTime), XCB_ATOM_CARDINAL);
}

bool X11Desktop::refusesFocus(xcb_window_t window)
{
    // Flags 1 with input 0 goes on to the protocols; flags 2 with input 0 answers false, because
    // the input field is not valid then.
    auto hints = readList(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, wmHintsFields);
    // Without the hint, window managers give the focus.
    if (!hints || hints->size() < 2 || !((*hints)[0] & inputHint) || (*hints)[1] != 0)
        return false;
    auto protocols = readList(window, atom(Atom::wmProtocols), XCB_ATOM_ATOM, maxProtocols);
    // Protocols that are unset or cannot be read count as lacking WM_TAKE_FOCUS, so the answer is
    // true.
    return !protocols || std::find(protocols->begin(), protocols->end(), atom(Atom::wmTakeFocus)) == protocols->end();
}

// EWMH uses 0xFFFFFFFF for a window on all desktops. It is passed on as it is, so compare with
// that value before comparing with currentDesktop().
std::optional<std::uint32_t> X11Desktop::desktopOf(xcb_window_t window)
{
    return readCardinal(window, atom(Atom::netWmDesktop), XCB_ATOM_CARDINAL);
}

std::optional<std::uint32_t> X11Desktop::currentDesktop()
{
    return readCardinal(root_, atom(Atom::netCurrentDesktop), XCB_ATOM_CARDINAL);
}

// A state that cannot be read counts as not skipping.
bool X11Desktop::skipsTaskbar(xcb_window_t window)
{
    auto states = readList(window, atom(Atom::netWmState), XCB_ATOM_ATOM, maxWindowStates);
    return states && std::find(states->begin(), states->end(), atom(Atom::netWmStateSkipTaskbar)) != states->end();
}

std::optional<std::vector<std::uint32_t>> X11Desktop::windowIcon(xcb_window_t window, std::uint32_t maxCardinals)
{
    constexpr std::uint32_t headerCardinals = 2;
    auto header = getProperty(window, atom(Atom::netWmIcon), XCB_ATOM_CARDINAL, 0, headerCardinals);
    // Both sides are read from this reply below, so it must really hold two 32-bit items.
    if (!header || header->type != XCB_ATOM_CARDINAL || header->format != 32 || header->value_len < headerCardinals ||
        xcb_get_property_value_length(header.get()) < static_cast<int>(headerCardinals * 4))
        return std::nullopt;
    // The items received plus those still on the server: a lone 16x16 icon has 2 + 16 * 16 = 258
    // cardinals, seen here as value_len 2 and bytes_after 1024. The sum is made in 64 bits so that
    // it cannot wrap.
    const std::uint64_t total = header->value_len + std::uint64_t{header->bytes_after} / 4;
    const auto* side = static_cast<const std::uint32_t*>(xcb_get_property_value(header.get()));
    const auto usable = [](std::uint32_t length) {
        return length > 0 && length <= static_cast<std::uint32_t>(kMaxWindowIconSide);
    };
    if (total > maxCardinals || !usable(side[0]) || !usable(side[1]))
        return std::nullopt;
    // The icon can change between the two reads. If it has grown past total, readProperty refuses
    // it; if it was removed, the list is empty; if it shrank, it is returned as it now is.
    auto icon = readList(window, atom(Atom::netWmIcon), XCB_ATOM_CARDINAL, static_cast<std::uint32_t>(total));
    if (!icon || icon->empty())
        return std::nullopt;
    return icon;
}

std::optional<QByteArray> X11Desktop::xsettings()
{
    const std::string selectionName = "_XSETTINGS_S" + std::to_string(screenNumber_);
    // The 1 asks only for an existing atom: if nobody has ever used the name, there is no settings
    // manager and no atom gets created.
    auto selection = owned(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(selectionName.size()), selectionName.c_str()),
        nullptr));
    if (!selection || selection->atom == XCB_NONE)
        return std::nullopt;
    auto owner = owned(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection->atom), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    const xcb_atom_t settings = atom(Atom::xsettingsSettings);
    // The owner can vanish after the previous reply; the read then fails and the result is none.
    // Like WM_STATE, this property has its own name as its type.
    auto value = readProperty(owner->owner, settings, settings, 8, maxXSettingsBytes);
    if (!value || value->type == XCB_NONE)
        return std::nullopt;
    // Copies the bytes, which belong to value and go away with it. They are not parsed here.
    return QByteArray(reinterpret_cast<const char*>(value->bytes.data()), static_cast<qsizetype>(value->bytes.size()));
}

std::optional<std::string> X11Desktop::text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                            std::uint32_t maxBytes)
{
    auto value = readProperty(window, property, type, 8, maxBytes);
    if (!value || value->type == XCB_NONE)
        return std::nullopt;
    // Zero bytes inside the value are kept, and no encoding is checked or converted.
    return std::string(value->bytes.begin(), value->bytes.end());
}

// Replaces the event mask this connection had on the window; other clients' masks are untouched.
// The request is not flushed here, so it leaves with the next flush or the next wait for a reply.
void X11Desktop::watchProperties(xcb_window_t window)
{
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
}

void X11Desktop::requestActivation(xcb_window_t window)
{
    // Zeroed first, so the unused data fields go out as 0. xcb_send_event reads exactly 32 bytes,
    // the size of this struct.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(Atom::netActiveWindow);
    event.data.data32[0] = sourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_NONE;
    // Sent to the root with these masks because the window manager listens there for substructure
    // requests; the window itself is only named in the event.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Nothing here waits for a reply, so without the flush the message could sit in the buffer.
    xcb_flush(connection_);
}

bool X11Desktop::map(xcb_window_t window)
{
    auto error = owned(xcb_request_check(connection_, xcb_map_window_checked(connection_, window)));
    // xcb_request_check also returns null when the connection has broken, so a missing error alone
    // does not prove success.
    return !error && !xcb_connection_has_error(connection_);
}

}  // namespace platform::x11
