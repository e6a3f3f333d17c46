#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/KeyboardLayoutSource.h"

namespace ZintorCore {

// Which shortcut character a physical key gives in the current ASCII-capable layout.
class KeyboardLayout {
public:
    KeyboardLayout() = delete;

    // The upper-cased character the key types without modifiers, present only when it is one
    // ASCII letter or digit. Dead keys, punctuation, Space and Return give none.
    static std::optional<std::string> shortcut(platform::KeyboardLayoutSource& layout, std::uint16_t keyCode);

    // The same answers for many keys, reading the layout once: the keyboard tap builds its
    // table of codes 0 to 50 this way whenever it starts.
    static std::vector<std::optional<std::string>> shortcuts(platform::KeyboardLayoutSource& layout,
                                                             std::span<const std::uint16_t> keyCodes);
};

}  // namespace ZintorCore
