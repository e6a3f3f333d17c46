/*
 * Fetches the server's core keyboard mapping in one blocking request and keeps the first keysym of
 * each keycode's row; without a reply all entries stay 0.
 */
#include "X11Keysyms.h"

#include <cstdlib>

namespace platform::x11 {

std::array<std::uint32_t, 256> readFirstKeysyms(xcb_connection_t* connection)
{
    std::array<std::uint32_t, 256> first{};
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (!mapping)
        return first;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    // Rows start at min_keycode: with 8 as the minimum and 7 keysyms per key, keycode 10 reads
    // index 14. A row cut short by the reply's length is not read.
    for (int index = 0; index < count && perKey > 0 && (index + 1) * perKey <= length; ++index)
        first[setup->min_keycode + index] = keysyms[index * perKey];
    std::free(mapping);
    return first;
}

}  // namespace platform::x11
