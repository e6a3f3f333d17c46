#pragma once

#include <map>

#include "platform/KeyboardLayoutSource.h"

namespace platform {

// A fixed keyboard layout for tests: a table of what each key types. Keys missing from the
// table, dead keys among them, type nothing.
class SimulatedKeyboardLayout final : public KeyboardLayoutSource {
public:
    explicit SimulatedKeyboardLayout(std::map<std::uint16_t, std::string> keys);

    // The US layout (ANSI).
    static SimulatedKeyboardLayout us();
    // The German layout: Y and Z swapped, umlauts, and dead keys at ^ (code 50) and ´ (code 24).
    static SimulatedKeyboardLayout german();

    std::vector<std::optional<std::string>> keyTexts(std::span<const std::uint16_t> keyCodes) override;

private:
    std::map<std::uint16_t, std::string> keys_;
};

}  // namespace platform
