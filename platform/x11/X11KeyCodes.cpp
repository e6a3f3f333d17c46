/*
 * Builds a table from X keycodes to virtual key codes and first keysyms, using the server's
 * keyboard mapping. readKeyCodeTable fills it in one request, and keysWithVirtualCode searches it
 * in reverse.
 */
#include "X11KeyCodes.h"

#include <cstdlib>

namespace platform::x11 {
namespace {

// Keys without a virtual code get one outside 0-127.
constexpr std::int64_t unmappedBase = 0x1000;

std::int64_t virtualCodeOfKeysym(std::uint32_t keysym, xcb_keycode_t keycode)
{
    switch (keysym) {
    case 0xff09: return 48;  // Tab
    case 0x0020: return 49;  // space
    case 0xff1b: return 53;  // Escape
    case 0xffec: return 54;  // Super_R
    case 0xffeb: return 55;  // Super_L
    case 0xffe1: return 56;  // Shift_L
    case 0xffe3: return 59;  // Control_L
    case 0xffe9: return 58;  // Alt_L
    default: return unmappedBase + keycode;
    }
}

}  // namespace

// Several keys may share a code, so all are returned, in ascending order; an unknown code gives an
// empty list.
std::vector<xcb_keycode_t> KeyCodeTable::keysWithVirtualCode(std::int64_t code) const
{
    std::vector<xcb_keycode_t> keys;
    // An int, since an 8-bit keycode would wrap before reaching 256.
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (virtualCode[keycode] == code)
            keys.push_back(static_cast<xcb_keycode_t>(keycode));
    }
    return keys;
}

KeyCodeTable readKeyCodeTable(xcb_connection_t* connection)
{
    KeyCodeTable table;
    // Gives every entry a value even if the mapping request fails: keycode 38 becomes 0x1000 + 38
    // = 4134.
    for (int keycode = 0; keycode < 256; ++keycode)
        table.virtualCode[keycode] = unmappedBase + keycode;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (!mapping)
        return table;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    // Stops early if the reply is shorter than promised. With first 8 and 7 keysyms per key, index
    // 1 is keycode 9 and reads keysyms[7].
    for (int index = 0; index < count && perKey > 0 && (index + 1) * perKey <= length; ++index) {
        const auto keycode = static_cast<xcb_keycode_t>(first + index);
        table.firstKeysym[keycode] = keysyms[index * perKey];
        table.virtualCode[keycode] = virtualCodeOfKeysym(keysyms[index * perKey], keycode);
    }
    std::free(mapping);
    return table;
}

}  // namespace platform::x11
