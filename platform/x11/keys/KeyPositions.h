#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// A physical key by its XKB position name ("AC01" is the key of A on a US keyboard) and the
// virtual key code it reports: the usual Mac codes of an ANSI keyboard.
struct KeyPosition {
    std::string_view xkbName;
    std::uint16_t virtualKeyCode;
};

std::span<const KeyPosition> keyPositions();

std::optional<std::string_view> xkbNameOfVirtualKeyCode(std::uint16_t virtualKeyCode);

}  // namespace platform
