/*
 * Reads the core keyboard's keymap from the X server through xkbcommon, to tell what text keys
 * type unmodified and which virtual key code each X keycode carries. The constructor prepares XKB,
 * the device id and a context; each query then builds a fresh keymap, so a layout changed between
 * calls is seen. Keys are found by their XKB position name, not by what they type. Failed setup
 * throws, while a keymap that cannot be read later gives empty texts or fallback codes.
 */
#include "platform/x11/X11KeyboardLayout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <memory>

#include "KeyPositions.h"

namespace platform {
namespace {

struct KeymapUnref {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateUnref {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using Keymap = std::unique_ptr<xkb_keymap, KeymapUnref>;
using State = std::unique_ptr<xkb_state, StateUnref>;

xkb_keycode_t keycodeAt(xkb_keymap* keymap, std::string_view xkbName)
{
    // The copy supplies the terminating NUL that the C call needs and a string_view does not
    // promise.
    return xkb_keymap_key_by_name(keymap, std::string(xkbName).c_str());
}

bool isDeadKey(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay;
}

// The keysym a key types with no modifier in the group; a key with fewer groups wraps, as
// XKB does by default.
xkb_keysym_t levelZeroKeysym(xkb_keymap* keymap, xkb_keycode_t keycode, xkb_layout_index_t group)
{
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, keycode);
    // This also keeps the modulo below from dividing by zero. A key with 2 groups asked for group
    // 3 uses group 1.
    if (groups == 0)
        return XKB_KEY_NoSymbol;
    const xkb_keysym_t* keysyms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, group % groups, 0, &keysyms) != 1)
        return XKB_KEY_NoSymbol;
    return keysyms[0];
}

// A group is ASCII-capable when the keys of the main block type every letter from a to z.
bool typesAsciiLetters(xkb_keymap* keymap, xkb_layout_index_t group)
{
    std::bitset<26> letters;
    for (const KeyPosition& position : keyPositions()) {
        const xkb_keycode_t keycode = keycodeAt(keymap, position.xkbName);
        if (keycode == XKB_KEYCODE_INVALID)
            continue;
        // Lowercasing lets a key that gives a capital at level zero count too; c sets bit 2.
        const xkb_keysym_t keysym = xkb_keysym_to_lower(levelZeroKeysym(keymap, keycode, group));
        if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
            letters.set(keysym - XKB_KEY_a);
    }
    return letters.all();
}

std::optional<xkb_layout_index_t> asciiCapableGroup(xkb_keymap* keymap, xkb_state* state)
{
    // The group in use wins if it qualifies, otherwise the lowest-numbered one that does: with
    // Russian active as group 0 and US as group 1, the result is 1.
    const xkb_layout_index_t effective = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    if (typesAsciiLetters(keymap, effective))
        return effective;
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(keymap); ++group)
        if (typesAsciiLetters(keymap, group))
            return group;
    return std::nullopt;
}

std::optional<std::string> textOf(xkb_keymap* keymap, xkb_layout_index_t group, std::uint16_t virtualKeyCode)
{
    const auto name = xkbNameOfVirtualKeyCode(virtualKeyCode);
    if (!name)
        return std::nullopt;
    const xkb_keycode_t keycode = keycodeAt(keymap, *name);
    if (keycode == XKB_KEYCODE_INVALID)
        return std::nullopt;
    const xkb_keysym_t keysym = levelZeroKeysym(keymap, keycode, group);
    // A dead key types nothing by itself.
    if (keysym == XKB_KEY_NoSymbol || isDeadKey(keysym))
        return std::nullopt;
    // No text at all (0), or only the terminating NUL, means the keysym types nothing.
    char utf8[8] = {};
    // The count includes the NUL, so a plain letter gives 2. A negative result, for a buffer too
    // small, is turned away here as well.
    if (xkb_keysym_to_utf8(keysym, utf8, sizeof utf8) <= 1)
        return std::nullopt;
    return std::string(utf8);
}

}  // namespace

X11KeyboardLayout::X11KeyboardLayout(xcb_connection_t* connection)
    : connection_(connection), context_(nullptr), deviceID_(-1)
{
    if (!connection_ || xcb_connection_has_error(connection_))
        throw X11KeyboardLayoutError("No connection to the X server");
    if (!xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        throw X11KeyboardLayoutError("The X server has no usable XKB extension");
    deviceID_ = xkb_x11_get_core_keyboard_device_id(connection_);
    if (deviceID_ < 0)
        throw X11KeyboardLayoutError("The X server reports no core keyboard");
    // Created last, because a throwing constructor skips the destructor and the steps before leave
    // nothing to release. The keymap comes from the server, so no include paths or environment
    // names are needed.
    context_ = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context_)
        throw X11KeyboardLayoutError("Could not create an XKB context");
}

X11KeyboardLayout::~X11KeyboardLayout()
{
    // The connection is left open: it belongs to the caller.
    xkb_context_unref(context_);
}

std::vector<std::optional<std::string>> X11KeyboardLayout::keyTexts(std::span<const std::uint16_t> keyCodes)
{
    // One entry per requested code, in the same order; entries stay empty when a step below fails.
    std::vector<std::optional<std::string>> texts(keyCodes.size());
    const Keymap keymap(xkb_x11_keymap_new_from_device(context_, connection_, deviceID_, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return texts;
    const State state(xkb_x11_state_new_from_device(keymap.get(), connection_, deviceID_));
    if (!state)
        return texts;
    const auto group = asciiCapableGroup(keymap.get(), state.get());
    if (!group)
        return texts;
    for (std::size_t i = 0; i < keyCodes.size(); ++i)
        texts[i] = textOf(keymap.get(), *group, keyCodes[i]);
    return texts;
}

std::array<std::int64_t, 256> X11KeyboardLayout::virtualKeyCodes()
{
    std::array<std::int64_t, 256> codes{};
    // Keys without a known position keep a code of their own from 256 up: keycode 200 becomes 456.
    for (std::size_t keycode = 0; keycode < codes.size(); ++keycode)
        codes[keycode] = 256 + static_cast<std::int64_t>(keycode);
    const Keymap keymap(xkb_x11_keymap_new_from_device(context_, connection_, deviceID_, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return codes;
    for (const KeyPosition& position : keyPositions()) {
        const xkb_keycode_t keycode = keycodeAt(keymap.get(), position.xkbName);
        // The bound also drops names the keymap lacks, since XKB_KEYCODE_INVALID is far above 255.
        if (keycode < codes.size())
            codes[keycode] = position.virtualKeyCode;
    }
    return codes;
}

}  // namespace platform
