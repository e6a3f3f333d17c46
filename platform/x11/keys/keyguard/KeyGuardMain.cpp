// pellix-key-guard: holds Pellix's key grabs in a process of its own, so that no state of
// the application (stopped, hung, swapping, killed) keeps the keyboard frozen. Started by
// the application with one end of a socket pair as descriptor 3; ends when it closes.
#include "KeyGuard.h"

// xkb.h names a structure field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace platform::x11::keyguard;

constexpr int requestTimeoutMs = 5000;

// With it a held key sends presses and one release, so a repeat reads as one.
bool enableDetectableAutoRepeat(xcb_connection_t* connection)
{
    auto* use = xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return false;
    constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    auto* flags = xcb_xkb_per_client_flags_reply(
        connection, xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool on = flags && (flags->value & flag);
    std::free(flags);
    return on;
}

bool receiveGrabRequest(GuardMessage& request)
{
    pollfd entry{guardSocketFd, POLLIN, 0};
    if (poll(&entry, 1, requestTimeoutMs) <= 0)
        return false;
    return recv(guardSocketFd, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request) &&
           request.type == MessageType::grab;
}

// An unmapped window that names this connection to the server, so that the application
// can end it (KillClient) when this process stops answering.
xcb_window_t makeResource(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, 0, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      0, nullptr);
    return window;
}

xcb_window_t rootOf(xcb_connection_t* connection, int screenNumber)
{
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data->root : 0;
}

}  // namespace

int main()
{
    // Out of the application's session and process group: a Ctrl-Z or Ctrl-C in its
    // terminal stops or ends the application, never its guard.
    setsid();
    // Nothing of the application's but the socket stays open here.
    close_range(guardSocketFd + 1, ~0u, 0);

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    GuardMessage request;
    const bool connected = !xcb_connection_has_error(connection);
    const xcb_window_t root = connected ? rootOf(connection, screenNumber) : 0;
    const bool requested = receiveGrabRequest(request);

    platform::x11::keyguard::KeyGuard guard(connection, root, guardSocketFd);
    GuardMessage ready;
    ready.type = MessageType::ready;
    // The grab's round trips also see the window made.
    ready.resource = connected && root != 0 ? makeResource(connection, root) : 0;
    ready.ok = ready.resource != 0 && requested && enableDetectableAutoRepeat(connection) && guard.grab(request);
    send(guardSocketFd, &ready, sizeof ready, MSG_NOSIGNAL);
    const int status = ready.ok ? guard.run() : 1;
    xcb_disconnect(connection);
    return status;
}
