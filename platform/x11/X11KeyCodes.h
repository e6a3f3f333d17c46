#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <vector>

namespace platform::x11 {

// What the tap needs to know of the server's keyboard, read once per connection.
struct KeyCodeTable {
    std::array<std::int64_t, 256> virtualCode{};  // X keycode -> virtual key code
    std::array<std::uint32_t, 256> firstKeysym{};  // X keycode -> its first keysym, 0 if none

    std::vector<xcb_keycode_t> keysWithVirtualCode(std::int64_t code) const;
};

KeyCodeTable readKeyCodeTable(xcb_connection_t* connection);

}  // namespace platform::x11
