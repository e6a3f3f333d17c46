#pragma once

namespace platform {

// A session whose desktop is Wayland alone: an X11 display there (XWayland) does not let
// a client watch the keyboard or operate other applications' windows, so the key tap and
// the trust answer both refuse in it.
bool isWaylandOnlySession();

}  // namespace platform
