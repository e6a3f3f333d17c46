#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// What a physical key types in the user's current ASCII-capable keyboard layout.
// Key codes are virtual key codes by physical position (the A key is 0, Tab 48).
class KeyboardLayoutSource {
public:
    virtual ~KeyboardLayoutSource() = default;

    // For each key code, the text (UTF-8) the key types with no modifier held, or none: a key
    // with no position, a dead key, a key that types nothing, or no ASCII-capable layout.
    // Reads the current layout once per call, so one call serves a whole table of keys.
    virtual std::vector<std::optional<std::string>> keyTexts(std::span<const std::uint16_t> keyCodes) = 0;
};

}  // namespace platform
