/*
 * Turns key codes into shortcut characters: the layout source supplies the texts, which are
 * upper-cased and kept only when they are a single A-Z or 0-9.
 */
#include "ZintorCore/KeyboardLayout.h"

#include "NameText.h"

namespace ZintorCore {

std::optional<std::string> KeyboardLayout::shortcut(platform::KeyboardLayoutSource& layout, std::uint16_t keyCode)
{
    return shortcuts(layout, std::span(&keyCode, 1)).front();
}

std::vector<std::optional<std::string>> KeyboardLayout::shortcuts(platform::KeyboardLayoutSource& layout,
                                                                  std::span<const std::uint16_t> keyCodes)
{
    std::vector<std::optional<std::string>> characters = layout.keyTexts(keyCodes);
    // Guarantees one result per key code, which front() in shortcut relies on; slots added here
    // are empty.
    characters.resize(keyCodes.size());
    for (std::optional<std::string>& character : characters) {
        if (!character)
            continue;
        std::string upper = nameText::upperCased(*character);
        character = nameText::isShortcutCharacter(upper) ? std::optional(std::move(upper)) : std::nullopt;
    }
    return characters;
}

}  // namespace ZintorCore
