#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/KeyboardLayoutSource.h"

struct xcb_connection_t;
struct xkb_context;

namespace platform {

class X11KeyboardLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keyboard of an X11 display through XKB. Every call reads the server's current keymap,
// so a layout switched meanwhile is seen at once.
class X11KeyboardLayout final : public KeyboardLayoutSource {
public:
    // Borrows the connection, which must outlive this object. Throws X11KeyboardLayoutError
    // when the server has no usable XKB extension.
    explicit X11KeyboardLayout(xcb_connection_t* connection);
    ~X11KeyboardLayout() override;
    X11KeyboardLayout(const X11KeyboardLayout&) = delete;
    X11KeyboardLayout& operator=(const X11KeyboardLayout&) = delete;

    // Level 0 of the effective layout group when it types the ASCII letters, else of the first
    // group that does.
    std::vector<std::optional<std::string>> keyTexts(std::span<const std::uint16_t> keyCodes) override;

    // The virtual key code of each X keycode (the index), by physical position. Keys with no
    // position get 256 plus their X keycode: outside 0-127, they never match a named key and
    // never get a shortcut character.
    std::array<std::int64_t, 256> virtualKeyCodes();

private:
    xcb_connection_t* connection_;
    xkb_context* context_;
    std::int32_t deviceID_;
};

}  // namespace platform
