#pragma once

#include <cstdint>

namespace platform {

// The kinds of key event a key source reports. The values are those of the switcher's
// native event tap, so the tap logic reads the same facts on every desktop.
enum class KeyEventType : std::uint32_t {
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    // The source stopped watching (it took too long, or it was released from outside);
    // the tap answers by enabling it again.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// Modifier bits of KeyEvent::flags, as they are after the event.
namespace KeyFlags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace KeyFlags

// One key event. keyCode is a virtual key code (Tab 48, Space 49, Escape 53, right and
// left Command 54 and 55); keys without a mapping carry codes outside 0-127.
// What the user types passes through here: never log or print one.
struct KeyEvent {
    KeyEventType type = KeyEventType::keyDown;
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
    bool autorepeat = false;
    // Where the pointer was when the key was pressed, in device pixels of the root window;
    // only when the source knows it.
    bool hasPointer = false;
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
};

}  // namespace platform
