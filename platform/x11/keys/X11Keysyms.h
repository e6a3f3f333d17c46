#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

namespace platform::x11 {

// The first keysym of every X keycode (0 where there is none), read from the server.
std::array<std::uint32_t, 256> readFirstKeysyms(xcb_connection_t* connection);

}  // namespace platform::x11
